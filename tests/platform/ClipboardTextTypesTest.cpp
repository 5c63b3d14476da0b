#include "platform/linux/wayland/ClipboardTextTypes.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ClipboardTextTypesTest, TextGetsEveryAliasAndOtherTypesStayAsTheyAre)
{
    const QByteArray text = QByteArrayLiteral("Grüße");
    struct Case {
        const char *name;
        PasteboardItem item;
        PasteboardItem expected;
    };
    const PasteboardItem allText{{QStringLiteral("text/plain;charset=utf-8"), text},
                                 {QStringLiteral("text/plain"), text},
                                 {QStringLiteral("UTF8_STRING"), text},
                                 {QStringLiteral("TEXT"), text},
                                 {QStringLiteral("STRING"), text}};
    PasteboardItem withHtml = allText;
    withHtml[QStringLiteral("text/html")] = QByteArrayLiteral("<b>x</b>");
    PasteboardItem ownAlias = allText;
    ownAlias[QStringLiteral("STRING")] = QByteArrayLiteral("Gr\xfc\xdf" "e");
    const Case cases[] = {
        {"ours", {{QStringLiteral("text/plain;charset=utf-8"), text}}, allText},
        {"an X11 program's", {{QStringLiteral("UTF8_STRING"), text}}, allText},
        {"with html beside",
         {{QStringLiteral("text/plain"), text}, {QStringLiteral("text/html"), QByteArrayLiteral("<b>x</b>")}},
         withHtml},
        {"an alias of its own is kept",
         {{QStringLiteral("text/plain;charset=utf-8"), text}, {QStringLiteral("STRING"), QByteArrayLiteral("Gr\xfc\xdf" "e")}},
         ownAlias},
        {"no text", {{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}},
         {{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipboardTextTypes::withAliases(c.item), c.expected) << c.name;
}

TEST(ClipboardTextTypesTest, ItemsMergeIntoOneWithTheEarlierTypeWinning)
{
    const PasteboardItem merged = ClipboardTextTypes::merged(
        {{{QStringLiteral("text/plain"), QByteArrayLiteral("first")}},
         {{QStringLiteral("text/plain"), QByteArrayLiteral("second")}, {QStringLiteral("text/html"), QByteArrayLiteral("<i>")}}});
    EXPECT_EQ(merged, (PasteboardItem{{QStringLiteral("text/plain"), QByteArrayLiteral("first")},
                                      {QStringLiteral("text/html"), QByteArrayLiteral("<i>")}}));
    EXPECT_TRUE(ClipboardTextTypes::merged({}).empty());
}

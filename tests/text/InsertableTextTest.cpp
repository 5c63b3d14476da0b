#include "text/InsertableText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QString ucs4(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

} // namespace

TEST(InsertableText, KeepsWhatThePassesMakeAndDropsControlsAndDirectionOverrides)
{
    struct Case {
        const char *name;
        QString text;
        QString kept;
    };
    const Case cases[] = {
        {"plain text stays the same text", QStringLiteral("Sehr geehrte Damen, § 1814 BGB – „gut“"),
         QStringLiteral("Sehr geehrte Damen, § 1814 BGB – „gut“")},
        {"line feeds and tabs of the passes and blocks stay", QStringLiteral("Betreff:\tA\n\nText"),
         QStringLiteral("Betreff:\tA\n\nText")},
        {"backspace, carriage return, escape, bell", QStringLiteral("a\u0008b\rc\u001b]0;x\u0007d"), QStringLiteral("abc]0;xd")},
        {"NUL and DEL", QString::fromUtf16(u"a\u0000b\u007fc", 5), QStringLiteral("abc")},
        {"C1 controls", QStringLiteral("a\u0085b\u009bc"), QStringLiteral("abc")},
        {"bidirectional overrides and isolates", QStringLiteral("\u202Eabc\u202C \u2066d\u2069"), QStringLiteral("abc d")},
        {"direction marks, the Arabic letter mark among them", QStringLiteral("a\u200Fb\u200Ec\u061Cd"), QStringLiteral("abcd")},
        {"line and paragraph separators", QStringLiteral("Frau\u2028Müller\u2029"), QStringLiteral("FrauMüller")},
        {"a byte order mark, at the start and inside", QStringLiteral("\uFEFFAkte\uFEFF 12"), QStringLiteral("Akte 12")},
        {"tag characters, the hidden text after a flag included",
         ucs4(U"Frist\U000E0041\U000E0042 \U0001F3F4\U000E0067\U000E0062\U000E007F"), ucs4(U"Frist \U0001F3F4")},
        {"the zero-width space and joiners that joined scripts need stay",
         QStringLiteral("Betreuungs\u200Bverfahren, \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645, \u0915\u094D\u200D\u0937"),
         QStringLiteral("Betreuungs\u200Bverfahren, \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645, \u0915\u094D\u200D\u0937")},
        {"the neighbours of the dropped ranges stay", QStringLiteral("1\u202F000 \u2027 \u2030 \uFEFC\uFF01"),
         QStringLiteral("1\u202F000 \u2027 \u2030 \uFEFC\uFF01")},
        {"characters beyond the first plane stay whole", ucs4(U"\U0001F600 \U000E0100 \U000E007F"), ucs4(U"\U0001F600 \U000E0100 ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InsertableText::cleaned(c.text), c.kept);
        EXPECT_EQ(InsertableText::firstForbidden(c.text).has_value(), c.text != c.kept);
    }
}

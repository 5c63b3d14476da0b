#include "text/InsertableText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
        {"marks that only hint at a direction stay", QStringLiteral("a\u200Fb\u200Ec"), QStringLiteral("a\u200Fb\u200Ec")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InsertableText::cleaned(c.text), c.kept);
    }
}

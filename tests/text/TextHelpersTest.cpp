#include "text/TextHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TextHelpers, SplitWordsSeparatesAtEveryUnicodeSpace)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("   \t\n "), {}},
        {QStringLiteral("  Herr  Müller\trief\nan  "), {"Herr", "Müller", "rief", "an"}},
        {QStringLiteral("a\u00A0b\u2003c\u2028d\u3000e"), {"a", "b", "c", "d", "e"}},
        // Punctuation belongs to its word; characters outside the basic plane are no separators.
        {QStringLiteral("Ende. \U0001F600x (gut)"), {"Ende.", "\U0001F600x", "(gut)"}},
        // A combining mark forms one character with what stands before it: after a space it is space.
        {QStringLiteral("Cafe\u0301 \u0301x"), {"Cafe\u0301", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitWords(c.text), c.words) << c.text.toStdString();
}

TEST(TextHelpers, WordKeyStripsTheFourteenMarksAtBothEndsOnly)
{
    struct Case {
        QString word;
        QString key;
    };
    const Case cases[] = {
        {QStringLiteral("Punkt."), QStringLiteral("punkt")},
        {QStringLiteral("„Komma,“"), QStringLiteral("komma")},
        {QStringLiteral("(Anhörung)!?"), QStringLiteral("anhörung")},
        {QStringLiteral("\"'–—;:Wort—"), QStringLiteral("wort")},
        {QStringLiteral("z.B."), QStringLiteral("z.b")},
        {QStringLiteral("Eltern-Kind"), QStringLiteral("eltern-kind")},
        // Not in the set: the hyphen-minus, the guillemets, brackets other than round ones.
        {QStringLiteral("-[Wort]-"), QStringLiteral("-[wort]-")},
        {QStringLiteral("»Wort«"), QStringLiteral("»wort«")},
        {QStringLiteral(".,;"), QString()},
        {QStringLiteral("STRASSE"), QStringLiteral("strasse")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wordKey(c.word), c.key) << c.word.toStdString();
}

TEST(TextHelpers, TextEqualityIsCanonicalAndCaseSensitive)
{
    const QString composed = QStringLiteral("Anh\u00F6rung");
    const QString decomposed = QStringLiteral("Anho\u0308rung");
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(textEquals(composed, decomposed));
    EXPECT_EQ(toNfc(decomposed), composed);
    EXPECT_FALSE(textEquals(composed, QStringLiteral("anhörung")));
    EXPECT_FALSE(textEquals(composed, QStringLiteral("Anhorung")));
}

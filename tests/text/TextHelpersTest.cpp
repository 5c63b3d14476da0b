#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(TextHelpers, TheNfcShortCutGivesWhatQtGives)
{
    // Texts of characters below U+0300 and from U+2010 to U+20BF are returned as they are: every
    // such character alone, and every pair of them, must already be in NFC. Texts with other
    // characters go through Qt.
    QList<char16_t> stable;
    for (char16_t c = 0; c < 0x300; ++c)
        stable << c;
    for (char16_t c = 0x2010; c < 0x20C0; ++c)
        stable << c;
    int failures = 0;
    for (const char16_t a : std::as_const(stable)) {
        const QString single(QChar{a});
        if (toNfc(single) != single.normalized(QString::NormalizationForm_C) && ++failures <= 3)
            ADD_FAILURE() << "U+" << std::hex << int(a);
        for (const char16_t b : std::as_const(stable)) {
            const QString pair = single + QChar{b};
            if (pair.normalized(QString::NormalizationForm_C) != pair && ++failures <= 3)
                ADD_FAILURE() << "U+" << std::hex << int(a) << " U+" << int(b);
        }
    }
    for (const char *text : {"Bu\u0308ro A\u030A", "\u2000\u2001 \u2126", "\u20AC\u0301"}) {
        const QString decomposed = QString::fromUtf8(text);
        EXPECT_EQ(toNfc(decomposed), decomposed.normalized(QString::NormalizationForm_C)) << text;
    }
}

TEST(TextHelpers, EightUnitStepsGiveWhatOneUnitAtATimeGives)
{
    // The NFC test and the case folding go eight units at a time; a unit at the edge of their
    // ranges must be seen at every place of a text longer than two steps.
    const char16_t edges[] = {0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7F, 0x80, 0xC4, 0x2FF,  0x300,
                              0x301, 0x200F, 0x2010, 0x20AC, 0x20BF, 0x20C0, 0x212A, 0xD800, 0xFFFF};
    int failures = 0;
    for (const qsizetype length : {7, 8, 9, 17, 24}) {
        for (qsizetype at = 0; at < length; ++at) {
            for (const char16_t edge : edges) {
                QString text(length, u'b');
                text[at] = QChar(edge);
                if (toNfc(text) != text.normalized(QString::NormalizationForm_C) && ++failures <= 3)
                    ADD_FAILURE() << "NFC of U+" << std::hex << int(edge) << " at " << std::dec << at;
                QString folded = text;
                for (QChar &c : folded)
                    c = QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
                if (foldedUnits(text) != folded && ++failures <= 3)
                    ADD_FAILURE() << "folding of U+" << std::hex << int(edge) << " at " << std::dec << at;
            }
        }
    }
}

TEST(TextHelpers, WordSpansOfLongTextsFollowTheRuleAtEveryPlace)
{
    // The rule, one code point at a time: white space ends a word, and a combining mark right
    // after white space is white space too. Texts longer than the sixteen-unit steps, with every
    // kind of piece at every place.
    const auto byRule = [](const QString &text) {
        QList<WordSpan> spans;
        WordSpan current;
        bool inWord = false;
        bool afterSpace = false;
        for (qsizetype i = 0; i < text.size();) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            const QChar::Category category = QChar::category(c);
            const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                || category == QChar::Mark_Enclosing || c == 0x200C || c == 0x200D;
            const bool space = QChar::isSpace(c) || (afterSpace && mark);
            if (space && inWord) {
                current.wordEnd = i;
                spans.append(current);
                current = WordSpan{i, i, i};
                inWord = false;
            } else if (!space && !inWord) {
                current.wordStart = i;
                inWord = true;
            }
            afterSpace = space;
            i += QChar::requiresSurrogates(c) ? 2 : 1;
        }
        if (inWord) {
            current.wordEnd = text.size();
            spans.append(current);
        }
        return spans;
    };
    const QList<QString> pieces = {
        QStringLiteral("Wort"), QStringLiteral("ä"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"),
        QStringLiteral("\n"), QStringLiteral("\u00A0"), QStringLiteral("\u0085"), QStringLiteral("\u2003"),
        QStringLiteral("\u3000"), QStringLiteral("\u0301"), QStringLiteral("\u200D"), QStringLiteral("\u20AC"),
        QStringLiteral("\u02FF"), QString::fromUcs4(U"\U0001F600"), QString(QChar(char16_t(0xD800))),
        QString(QChar(char16_t(0xDC00))), QStringLiteral("abcdefghijklmnopq"), QStringLiteral("."),
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    int failures = 0;
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += pieces[pick(random)];
        const QList<WordSpan> expected = byRule(text);
        const QList<WordSpan> actual = wordSpans(text);
        bool same = expected.size() == actual.size();
        for (qsizetype k = 0; same && k < expected.size(); ++k)
            same = expected[k].gapStart == actual[k].gapStart && expected[k].wordStart == actual[k].wordStart
                && expected[k].wordEnd == actual[k].wordEnd;
        if (!same && ++failures <= 3)
            ADD_FAILURE() << qPrintable(text);
    }
}

TEST(TextHelpers, LowerCaseGivesWhatQtGives)
{
    QList<QString> texts = {QString(), QStringLiteral("schon klein"), QStringLiteral("Straße ÄÖÜ ÞØ×÷ µ ª"),
                            QStringLiteral("\u0130stanbul"), QStringLiteral("Ende \u1E9E"), QStringLiteral("A\u03A3")};
    for (char16_t c = 0; c < 0x100; ++c)
        texts << QStringLiteral("Wort") + QChar(c) + QStringLiteral("WORT");
    for (char16_t c = 0x1FF0; c < 0x2110; ++c)
        texts << QStringLiteral("Wort") + QChar(c) + QStringLiteral("ÄÖ");
    for (const QString &text : std::as_const(texts))
        EXPECT_EQ(lowerCase(text), text.toLower()) << qPrintable(text);
}

TEST(TextHelpers, HoldsFindsWhatContainsFinds)
{
    // Needles of every length around the eight-unit steps, at every place, in texts of repeated
    // near-matches.
    std::mt19937 random(11);
    const QString alphabet = QStringLiteral("ab\u00E4 \n");
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    std::uniform_int_distribution<int> textLength(0, 40);
    std::uniform_int_distribution<int> needleLength(0, 6);
    int failures = 0;
    for (int n = 0; n < 50000; ++n) {
        QString text;
        for (int k = textLength(random); k > 0; --k)
            text += alphabet[pick(random)];
        QString needle;
        for (int k = needleLength(random); k > 0; --k)
            needle += alphabet[pick(random)];
        if (holds(text, needle) != text.contains(needle) && ++failures <= 3)
            ADD_FAILURE() << qPrintable(text) << " / " << qPrintable(needle);
    }
}

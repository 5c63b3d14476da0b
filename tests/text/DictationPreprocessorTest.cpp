#include "text/DictationPreprocessor.h"
#include "text/TextHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Case {
    const char *name;
    QString input;
    QString expected;
};

} // namespace

TEST(DictationPreprocessor, ReplacesSpokenMarksWithoutGuardAndTidiesBlanks)
{
    const Case cases[] = {
        {"letter salutation", QStringLiteral("Sehr geehrte Damen und Herren Komma wir bitten Sie Punkt"),
         QStringLiteral("Sehr geehrte Damen und Herren, wir bitten Sie.")},
        {"noun sense is not guarded", QStringLiteral("der Punkt ist wichtig"), QStringLiteral("der. ist wichtig")},
        {"words that only contain a command stay", QStringLiteral("Doppelpunkt Punkte"), QStringLiteral(": Punkte")},
        {"colon", QStringLiteral("Erstens Doppelpunkt das Haus"), QStringLiteral("Erstens: das Haus")},
        {"dash keeps its blanks", QStringLiteral("Er kam Gedankenstrich und ging"), QStringLiteral("Er kam – und ging")},
        {"line feeds before a mark go", QStringLiteral("Text neuer Absatz Punkt"), QStringLiteral("Text.")},
        {"first row wins, leading line feeds stay", QStringLiteral("neuer Absatz ende"), QStringLiteral("\n\nende")},
        {"attached punctuation still matches", QStringLiteral("gut Punkt, weiter"), QStringLiteral("gut., weiter")},
        {"any letter case", QStringLiteral("Frage FRAGEZEICHEN Antwort AusrufeZeichen"),
         QStringLiteral("Frage? Antwort!")},
        {"semicolon words", QStringLiteral("eins Semikolon zwei Strichpunkt drei"), QStringLiteral("eins; zwei; drei")},
        {"two-word rows need exactly one blank", QStringLiteral("neue  zeile"), QStringLiteral("neue zeile")},
        {"new line", QStringLiteral("oben neue Zeile unten"), QStringLiteral("oben\nunten")},
        {"horizontal trim keeps line feeds", QStringLiteral(" \tText absatz ende"), QStringLiteral("Text\n\n")},
        {"case of other words untouched", QStringLiteral("hallo WELT komma"), QStringLiteral("hallo WELT,")},
        {"decomposed umlauts are composed first", QStringLiteral("Anho\u0308rung Punkt"),
         QStringLiteral("Anh\u00F6rung.")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationPreprocessor::applySpokenPunctuation(c.input), c.expected) << c.name;
}

// Amounts, times, host names and e-mail addresses that the recogniser writes as one word must
// survive the blank rules.
TEST(DictationPreprocessor, KeepsNumbersAndAddressesWhole)
{
    const Case cases[] = {
        {"amount", QStringLiteral("Es kostet 1.500,50 € Punkt"), QStringLiteral("Es kostet 1.500,50 €.")},
        {"time", QStringLiteral("Termin um 14:30 Uhr"), QStringLiteral("Termin um 14:30 Uhr")},
        {"spoken time", QStringLiteral("um 9 Doppelpunkt 45 Uhr"), QStringLiteral("um 9:45 Uhr")},
        {"time written with a blank", QStringLiteral("um 9 : 45 Uhr"), QStringLiteral("um 9:45 Uhr")},
        {"e-mail", QStringLiteral("Mail an info@betreuung.de Punkt"), QStringLiteral("Mail an info@betreuung.de.")},
        {"host", QStringLiteral("siehe gericht.nrw.de komma danke"), QStringLiteral("siehe gericht.nrw.de, danke")},
        // Still split: a mark before a capitalised word, and separators that do not stand between digits.
        {"sentence without blank", QStringLiteral("Ende.Neuer Satz"), QStringLiteral("Ende. Neuer Satz")},
        {"comma before a word", QStringLiteral("1,zwei"), QStringLiteral("1, zwei")},
        {"colon before a digit", QStringLiteral("Zeit:14"), QStringLiteral("Zeit: 14")},
        {"spoken colon after a digit", QStringLiteral("Anlage 3 Doppelpunkt Kontoauszüge"),
         QStringLiteral("Anlage 3: Kontoauszüge")},
        {"semicolon between digits", QStringLiteral("1;2"), QStringLiteral("1; 2")},
        {"question mark", QStringLiteral("wer?du"), QStringLiteral("wer? du")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationPreprocessor::applySpokenPunctuation(c.input), c.expected) << c.name;
}

// The short way for a text already known to hold no one-word mark must give what the whole pass
// gives, layout words or not.
TEST(DictationPreprocessor, LayoutPassGivesWhatTheWholePassGivesWithoutMarkWords)
{
    const QList<QString> pieces = {
        QStringLiteral("Text"), QStringLiteral("neuer Absatz"), QStringLiteral("NEUE ZEILE"), QStringLiteral("absatz ende"),
        QStringLiteral("zeile"), QStringLiteral("absätze"), QStringLiteral(" "), QStringLiteral("  "),
        QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral(","), QStringLiteral("."), QStringLiteral(":"),
        QStringLiteral("1"), QStringLiteral("ä"), QStringLiteral("\u00A0"), QStringLiteral("\u201E"),
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    int failures = 0;
    for (int n = 0; n < 5000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += pieces[pick(random)];
        const QString expected = DictationPreprocessor::applySpokenPunctuation(text);
        const QString actual = DictationPreprocessor::applySpokenLayout(text, foldedUnits(text));
        if (actual != expected && ++failures <= 3)
            ADD_FAILURE() << qPrintable(text) << " gave " << qPrintable(actual) << " instead of " << qPrintable(expected);
    }
}

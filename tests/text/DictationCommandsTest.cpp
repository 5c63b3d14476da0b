#include "text/DictationCommands.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using DictationCommands::Mode;

namespace {

struct Case {
    const char *name;
    QString input;
    QString prose;
    QString compact;
};

void expectBothModes(const Case &c)
{
    EXPECT_EQ(DictationCommands::apply(c.input, Mode::prose).text, c.prose) << c.name << " (prose)";
    EXPECT_EQ(DictationCommands::apply(c.input, Mode::compact).text, c.compact) << c.name << " (compact)";
}

} // namespace

TEST(DictationCommands, PunctuationAndLayoutInBothModes)
{
    const Case cases[] = {
        {"salutation", QStringLiteral("Sehr geehrte Damen und Herren komma neue zeile wir bitten Sie punkt"),
         QStringLiteral("Sehr geehrte Damen und Herren,\nWir bitten Sie."),
         QStringLiteral("Sehr geehrte Damen und Herren,\nwir bitten Sie.")},
        {"file name", QStringLiteral("bericht punkt pdf"), QStringLiteral("Bericht. Pdf"), QStringLiteral("bericht.pdf")},
        {"brackets", QStringLiteral("Wort klammer auf Inhalt klammer zu weiter"), QStringLiteral("Wort (Inhalt) weiter"),
         QStringLiteral("Wort(Inhalt)weiter")},
        {"round brackets", QStringLiteral("a runde klammer auf b runde klammer zu"), QStringLiteral("A (b)"),
         QStringLiteral("a(b)")},
        {"hyphen", QStringLiteral("Eltern bindestrich Kind"), QStringLiteral("Eltern- Kind"), QStringLiteral("Eltern-Kind")},
        {"digit keeps the capital pending", QStringLiteral("am 1. januar punkt neuer absatz ende"),
         QStringLiteral("Am 1. Januar.\n\nEnde"), QStringLiteral("am 1.januar.\n\nende")},
        {"recognised line feeds become one blank line", QStringLiteral("eins  \n\n\n  zwei\ndrei"),
         QStringLiteral("Eins\n\nZwei\nDrei"), QStringLiteral("eins\n\nzwei\ndrei")},
        {"blanks before an inserted line feed go", QStringLiteral("eins gedankenstrich neue zeile zwei"),
         QStringLiteral("Eins –\nZwei"), QStringLiteral("eins –\nzwei")},
        {"three line feeds collapse", QStringLiteral("a neue zeile neuer absatz b"), QStringLiteral("A\n\nB"),
         QStringLiteral("a\n\n\nb")},
        {"attached punctuation is lost", QStringLiteral("gut Punkt. weiter Komma, so"), QStringLiteral("Gut. Weiter, so"),
         QStringLiteral("gut.weiter,so")},
        {"quotes by name", QStringLiteral("er sagte zitat anfang nein zitat ende"), QStringLiteral("Er sagte „nein“"),
         QStringLiteral("er sagte„nein“")},
        {"quote words", QStringLiteral("anführungszeichen unten a anführungszeichen oben"), QStringLiteral("„A“"),
         QStringLiteral("„a“")},
        {"question and exclamation", QStringLiteral("wirklich fragezeichen ja ausrufungszeichen"),
         QStringLiteral("Wirklich? Ja!"), QStringLiteral("wirklich?ja!")},
        {"colon and semicolon", QStringLiteral("Hinweis doppelpunkt eins strichpunkt zwei"),
         QStringLiteral("Hinweis: eins; zwei"), QStringLiteral("Hinweis:eins;zwei")},
        {"full upper-case mapping", QStringLiteral("straße punkt ßx"), QStringLiteral("Straße. SSx"),
         QStringLiteral("straße.ßx")},
        {"only whitespace", QStringLiteral(" \n\t "), QString(), QString()},
    };
    for (const Case &c : cases)
        expectBothModes(c);
}

TEST(DictationCommands, CommandWordsUsedAsNounsStayWords)
{
    const Case cases[] = {
        {"after an article", QStringLiteral("der punkt ist klar"), QStringLiteral("Der punkt ist klar"),
         QStringLiteral("der punkt ist klar")},
        {"after an indefinite article", QStringLiteral("ein komma fehlt"), QStringLiteral("Ein komma fehlt"),
         QStringLiteral("ein komma fehlt")},
        {"before a verb at the very start", QStringLiteral("punkt ist wichtig"), QStringLiteral("Punkt ist wichtig"),
         QStringLiteral("punkt ist wichtig")},
        {"the guard reads the neighbours' keys", QStringLiteral("Der, Doppelpunkt: steht"),
         QStringLiteral("Der, Doppelpunkt: steht"), QStringLiteral("Der,Doppelpunkt:steht")},
        {"unambiguous commands are never guarded", QStringLiteral("der neue zeile ist"), QStringLiteral("Der\nIst"),
         QStringLiteral("der\nist")},
        {"a guarded bare quote does not flip the state", QStringLiteral("das anführungszeichen anführungszeichen x"),
         QStringLiteral("Das anführungszeichen „x"), QStringLiteral("das anführungszeichen„x")},
    };
    for (const Case &c : cases)
        expectBothModes(c);
}

TEST(DictationCommands, ReportsAppliedCommandsInOrder)
{
    const auto outcome = DictationCommands::apply(
        QStringLiteral("Sehr geehrte Damen und Herren komma neue zeile wir bitten Sie punkt"), Mode::prose);
    EXPECT_FALSE(outcome.discardedEverything);
    EXPECT_EQ(outcome.appliedCommands, (QStringList{"komma", "neue zeile", "punkt"}));

    const auto spelled = DictationCommands::apply(QStringLiteral("A Runde Klammer AUF b streich das"), Mode::prose);
    EXPECT_EQ(spelled.appliedCommands, (QStringList{"runde klammer auf", "streiche das"}));
}

TEST(DictationCommands, BareQuoteAlternatesAndRestartsOpenAtEveryCall)
{
    const QString input = QStringLiteral("anführungszeichen Text anführungszeichen weiter anführungszeichen");
    EXPECT_EQ(DictationCommands::apply(input, Mode::prose).text, QStringLiteral("„Text“ weiter „"));
    EXPECT_EQ(DictationCommands::apply(input, Mode::prose).text, QStringLiteral("„Text“ weiter „"));
    // The named quotes give their fixed mark and leave the alternation alone.
    EXPECT_EQ(DictationCommands::apply(QStringLiteral("zitat ende anführungszeichen a"), Mode::prose).text,
              QStringLiteral("“„A"));
}

TEST(DictationCommands, DeletesTheLastSentence)
{
    struct DeleteCase {
        QString input;
        QString prose;
    };
    const DeleteCase cases[] = {
        {QStringLiteral("Erster Satz punkt zweiter Satz streiche das dritter Satz"), QStringLiteral("Erster Satz. Dritter Satz")},
        {QStringLiteral("streiche das neuer Satz"), QStringLiteral("Neuer Satz")},
        // A finished sentence is deleted with its own mark; the mark before it stays.
        {QStringLiteral("Eins punkt zwei punkt streich das drei"), QStringLiteral("Eins. Drei")},
        {QStringLiteral("Eins fragezeichen zwei letzten Satz löschen"), QStringLiteral("Eins?")},
        {QStringLiteral("oben neue zeile unten das streichen rest"), QStringLiteral("Oben\nRest")},
        {QStringLiteral("nur ein Satz streiche das"), QString()},
    };
    for (const DeleteCase &c : cases)
        EXPECT_EQ(DictationCommands::apply(c.input, Mode::prose).text, c.prose) << c.input.toStdString();
}

// A discard phrase is a command where it ends the dictation, spoken punctuation aside; inside a
// sentence its words are ordinary words.
TEST(DictationCommands, DiscardPhraseOnlyAtTheEndOfTheDictation)
{
    struct DiscardCase {
        QString input;
        // The prose text when the dictation goes on; empty for a discard.
        QString prose;
        QStringList applied;
    };
    const QStringList discarded{QStringLiteral("alles verwerfen")};
    const DiscardCase cases[] = {
        {QStringLiteral("Hallo Welt alles verwerfen punkt"), QString(), discarded},
        {QStringLiteral("Diktat verwerfen"), QString(), discarded},
        {QStringLiteral("das war nichts alles löschen."), QString(), discarded},
        {QStringLiteral("eins komma alles löschen neuer absatz"), QString(), {QStringLiteral("komma"), discarded[0]}},
        {QStringLiteral("Alles verwerfen ausrufezeichen –"), QString(), discarded},
        {QStringLiteral("erst alles löschen dann diktat verwerfen"), QString(), discarded},
        {QStringLiteral("eins komma alles löschen zwei"), QStringLiteral("Eins, alles löschen zwei"), {QStringLiteral("komma")}},
        {QStringLiteral("Die Betreute möchte alles löschen lassen Komma was auf dem Handy ist"),
         QStringLiteral("Die Betreute möchte alles löschen lassen, was auf dem Handy ist"), {QStringLiteral("komma")}},
        {QStringLiteral("Bitte nicht alles verwerfen punkt Danke"), QStringLiteral("Bitte nicht alles verwerfen. Danke"),
         {QStringLiteral("punkt")}},
        {QStringLiteral("Das Gericht wird das Diktat verwerfen und neu anhören"),
         QStringLiteral("Das Gericht wird das Diktat verwerfen und neu anhören"), {}},
        {QStringLiteral("alles gut"), QStringLiteral("Alles gut"), {}},
    };
    for (const DiscardCase &c : cases) {
        for (const Mode mode : {Mode::prose, Mode::compact}) {
            const auto outcome = DictationCommands::apply(c.input, mode);
            EXPECT_EQ(outcome.discardedEverything, c.prose.isEmpty()) << c.input.toStdString();
            EXPECT_EQ(outcome.appliedCommands, c.applied) << c.input.toStdString();
            if (mode == Mode::prose) {
                EXPECT_EQ(outcome.text, c.prose) << c.input.toStdString();
            }
        }
    }
}

// Amounts, times and addresses that the recogniser writes as one word survive the prose rules.
TEST(DictationCommands, ProseKeepsNumbersAndAddressesWhole)
{
    const Case cases[] = {
        {"amount", QStringLiteral("es kostet 1.500,50 € punkt"), QStringLiteral("Es kostet 1.500,50 €."),
         QStringLiteral("es kostet 1.500,50 €.")},
        {"time", QStringLiteral("um 14:30 uhr"), QStringLiteral("Um 14:30 uhr"), QStringLiteral("um 14:30 uhr")},
        {"spoken time", QStringLiteral("um 9 Doppelpunkt 45 Uhr"), QStringLiteral("Um 9:45 Uhr"),
         QStringLiteral("um 9:45 Uhr")},
        {"time written with a blank", QStringLiteral("um 10: 15 Uhr"), QStringLiteral("Um 10:15 Uhr"),
         QStringLiteral("um 10:15 Uhr")},
        {"score", QStringLiteral("es stand 2 doppelpunkt 1"), QStringLiteral("Es stand 2:1"), QStringLiteral("es stand 2:1")},
        {"colon before a number keeps its blank", QStringLiteral("Termin doppelpunkt 9 Uhr"),
         QStringLiteral("Termin: 9 Uhr"), QStringLiteral("Termin:9 Uhr")},
        {"colon after a number before a word", QStringLiteral("Anlage 3 doppelpunkt Kontoauszüge"),
         QStringLiteral("Anlage 3: Kontoauszüge"), QStringLiteral("Anlage 3:Kontoauszüge")},
        {"a line break after the colon stays", QStringLiteral("Punkte 1 doppelpunkt neue zeile 2"),
         QStringLiteral("Punkte 1:\n2"), QStringLiteral("Punkte 1:\n2")},
        {"spoken address before a sentence", QStringLiteral("unter www Punkt kreisverein Punkt de Punkt bis bald"),
         QStringLiteral("Unter www. Kreisverein. De. Bis bald"), QStringLiteral("unter www.kreisverein.de.bis bald")},
        {"e-mail", QStringLiteral("schreiben Sie an info@betreuung.de punkt danke"),
         QStringLiteral("Schreiben Sie an info@betreuung.de. Danke"),
         QStringLiteral("schreiben Sie an info@betreuung.de.danke")},
        {"date inside the sentence", QStringLiteral("am 05.03.2026 war er da"), QStringLiteral("Am 05.03.2026 war er da"),
         QStringLiteral("am 05.03.2026 war er da")},
        {"host", QStringLiteral("siehe www.gericht.de komma bitte"), QStringLiteral("Siehe www.gericht.de, bitte"),
         QStringLiteral("siehe www.gericht.de,bitte")},
    };
    for (const Case &c : cases)
        expectBothModes(c);
}

// The points of legal German's abbreviations end no sentence; every other full stop still does.
// Compact text has no capitals, so only prose is asked.
TEST(DictationCommands, AbbreviationsEndNoSentence)
{
    struct ProseCase {
        QString input;
        QString prose;
    };
    const ProseCase cases[] = {
        {QStringLiteral("z. B. das Amt"), QStringLiteral("Z. B. das Amt")},
        {QStringLiteral("er kommt komma d. h. er ist da"), QStringLiteral("Er kommt, d. h. er ist da")},
        {QStringLiteral("siehe § 1 i. V. m. dem Gesetz"), QStringLiteral("Siehe § 1 i. V. m. dem Gesetz")},
        {QStringLiteral("vgl. das Urteil punkt das reicht"), QStringLiteral("Vgl. das Urteil. Das reicht")},
    };
    for (const ProseCase &c : cases)
        EXPECT_EQ(DictationCommands::apply(c.input, Mode::prose).text, c.prose) << c.input.toStdString();
}

TEST(DictationCommands, ModeRawValues)
{
    EXPECT_EQ(rawValue(Mode::compact), QStringLiteral("compact"));
    EXPECT_EQ(fromRawValue<Mode>(QStringLiteral("prose")), Mode::prose);
}

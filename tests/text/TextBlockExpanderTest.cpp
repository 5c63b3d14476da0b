#include "text/TextBlockExpander.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Thursday, 5 March 2026, 09:07 in the system's time zone.
QDateTime dictationTime()
{
    return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 42));
}

TextBlock block(const char *name, const char *content)
{
    return {QString::fromUtf8(name), QString::fromUtf8(content)};
}

} // namespace

TEST(TextBlockExpander, InsertsNamedBlocksAfterATriggerWord)
{
    struct Case {
        const char *name;
        QList<TextBlock> blocks;
        QString input;
        QString text;
        QStringList used;
    };
    const QList<TextBlock> builtIn = TextBlock::builtIn();
    const QList<TextBlock> termine = {block("Termin", "[kurz]"), block("Termin Gericht", "[lang]")};
    const Case cases[] = {
        {"placeholders filled, following word keeps its blank", builtIn,
         QStringLiteral("Baustein Aktenvermerk Herr Müller rief an"),
         QStringLiteral("Aktenvermerk vom 05.03.2026, 09:07 Uhr\n\n Herr Müller rief an"), {"Aktenvermerk"}},
        {"blank before the content, trigger's own whitespace dropped", builtIn,
         QStringLiteral("Mit Dank baustein Grußformel Max Muster"),
         QStringLiteral("Mit Dank Mit freundlichen Grüßen\n\n Max Muster"), {"Grußformel"}},
        {"key of the name: case and punctuation do not matter", builtIn, QStringLiteral("vorlage anhörung."),
         QStringLiteral("Am 05.03.2026 fand die persönliche Anhörung der betreuten Person statt. Die Anhörung "
                        "erfolgte in der Wohnung der betreuten Person."),
         {"Anhörung"}},
        {"trigger without a name stays a word", builtIn, QStringLiteral("Das ist eine Vorlage für dich"),
         QStringLiteral("Das ist eine Vorlage für dich"), {}},
        {"trigger at the end", builtIn, QStringLiteral("noch ein Textbaustein"), QStringLiteral("noch ein Textbaustein"), {}},
        {"longer name first, whatever the order", termine, QStringLiteral("baustein Termin Gericht morgen"),
         QStringLiteral("[lang] morgen"), {"Termin Gericht"}},
        {"shorter name still matches alone", termine, QStringLiteral("baustein termin morgen"),
         QStringLiteral("[kurz] morgen"), {"Termin"}},
        {"twice, and after a line feed no blank", builtIn,
         QStringLiteral("baustein grußformel baustein Grußformel"),
         QStringLiteral("Mit freundlichen Grüßen\n\nMit freundlichen Grüßen\n\n"), {"Grußformel", "Grußformel"}},
        {"equal word counts keep the user's order", {block("Notiz", "eins"), block("NOTIZ", "zwei")},
         QStringLiteral("Vorlage notiz"), QStringLiteral("eins"), {"Notiz"}},
        {"a name of blanks only never matches", {block("  ", "leer")}, QStringLiteral("baustein   x"),
         QStringLiteral("baustein   x"), {}},
        {"trailing whitespace dropped, leading kept", builtIn, QStringLiteral("  Hallo Welt \n"),
         QStringLiteral("  Hallo Welt"), {}},
        {"decomposed umlaut in the transcript", builtIn, QStringLiteral("baustein Anho\u0308rung"),
         QString(builtIn[0].content).replace(QStringLiteral("{Datum}"), QStringLiteral("05.03.2026")), {"Anhörung"}},
        {"only whitespace with blocks", builtIn, QStringLiteral("  \n "), QString(), {}},
    };
    for (const Case &c : cases) {
        const auto outcome = TextBlockExpander::expand(c.input, c.blocks, dictationTime());
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(outcome.usedBlocks, c.used) << c.name;
    }
}

TEST(TextBlockExpander, WithoutBlocksTheTextIsReturnedAsItIs)
{
    const QString input = QStringLiteral("  baustein Grußformel  \n");
    EXPECT_EQ(TextBlockExpander::expand(input, {}, dictationTime()), (TextBlockExpander::Outcome{input, {}}));
}

TEST(TextBlockExpander, FillsTheFourPlaceholdersInAnyLetterCase)
{
    struct Case {
        QString content;
        QString filled;
    };
    const Case cases[] = {
        {QStringLiteral("{Datum} {Uhrzeit} {Wochentag} {Jahr}"), QStringLiteral("05.03.2026 09:07 Donnerstag 2026")},
        {QStringLiteral("{datum}/{UHRZEIT}/{WOCHENTAG}/{jAhR}"), QStringLiteral("05.03.2026/09:07/Donnerstag/2026")},
        {QStringLiteral("{Monat} {Datum"), QStringLiteral("{Monat} {Datum")},
        {QStringLiteral("{Datum}{Datum}"), QStringLiteral("05.03.202605.03.2026")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextBlockExpander::fillPlaceholders(c.content, dictationTime()), c.filled) << c.content.toStdString();

    // Small components are zero-padded and the clock has 24 hours.
    EXPECT_EQ(TextBlockExpander::fillPlaceholders(QStringLiteral("{Datum} {Uhrzeit} {Jahr} {Wochentag}"),
                                                  QDateTime(QDate(2027, 2, 1), QTime(23, 5))),
              QStringLiteral("01.02.2027 23:05 2027 Montag"));
    EXPECT_EQ(TextBlockExpander::placeholders(),
              (QStringList{"{Datum}", "{Uhrzeit}", "{Wochentag}", "{Jahr}"}));
}

TEST(TextBlockExpander, PlaceholdersUseTheSystemTimeZone)
{
    // 23:30 UTC on 31 December is already the new year in Berlin.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    const QDateTime utc(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(TextBlockExpander::fillPlaceholders(QStringLiteral("{Datum} {Uhrzeit}"), utc),
              QStringLiteral("01.01.2026 00:30"));
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
}

TEST(TextBlockExpander, ForInsertionTheLineAfterABlockStartsWithoutABlankAndTheSentenceWithACapital)
{
    struct Case {
        const char *name;
        QString input;
        QString text;
    };
    const Case cases[] = {
        {"paragraph break", QStringLiteral("Baustein aktenvermerk heute kam Post."),
         QStringLiteral("Aktenvermerk vom 05.03.2026, 09:07 Uhr\n\nHeute kam Post.")},
        {"after words, the blank before the block stays", QStringLiteral("Mit Dank baustein Grußformel max Muster"),
         QStringLiteral("Mit Dank Mit freundlichen Grüßen\n\nMax Muster")},
        {"a block that ends a sentence", QStringLiteral("Vorlage notiz danach"), QStringLiteral("Eins. Danach")},
        {"a block within a sentence", QStringLiteral("Vorlage gruss danach"), QStringLiteral("Hallo danach")},
        {"two blocks in a row", QStringLiteral("baustein grußformel baustein Grußformel"),
         QStringLiteral("Mit freundlichen Grüßen\n\nMit freundlichen Grüßen\n\n")},
        {"no block", QStringLiteral("  heute kein Baustein hier \n"), QStringLiteral("  heute kein Baustein hier")},
    };
    QList<TextBlock> blocks = TextBlock::builtIn();
    blocks << block("Notiz", "Eins.") << block("Gruss", "Hallo");
    for (const Case &c : cases)
        EXPECT_EQ(TextBlockExpander::expandForInsertion(c.input, blocks, dictationTime()).text, c.text) << c.name;
}

#include "text/Abbreviations.h"
#include "text/DictationCommands.h"
#include "text/RuleBasedEnhancer.h"

#include <gtest/gtest.h>

#include <optional>

using DictationCommands::Mode;

namespace {

// One dictation through the spoken commands (prose) and, with them switched off, through the
// clean-up alone; both decide the capitals of a sentence start by the same points.
struct Case {
    const char *name;
    QString input;
    // Not asked where the command pass leaves a doubled point to the clean-up.
    std::optional<QString> commands;
    QString cleanUp;
};

void expectBothPasses(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        if (c->commands) {
            EXPECT_EQ(DictationCommands::apply(c->input, Mode::prose).text, *c->commands);
        }
        EXPECT_EQ(RuleBasedEnhancer::cleanUp(c->input), c->cleanUp);
    }
}

} // namespace

// Every abbreviation of the table, inside a sentence that goes on in lower case.
TEST(SentenceEnds, NoAbbreviationEndsTheSentence)
{
    const char *const abbreviations[] = {
        "z. B.", "d. h.", "u. a.", "usw.", "ggf.", "bzw.", "Abs. 2", "Nr. 3", "Az. 12", "gem.", "i. V. m.", "vgl.",
        "S. 4", "Art. 3", "Ziff. 2", "lit. a", "Anm. 1", "Rn. 12", "Hs. 1", "Alt. 2", "Var. 1", "f.", "ff.", "Dr.",
        "Dr. med.", "Prof.", "ca.", "evtl.", "bzgl.", "inkl.", "zzgl.", "lt.", "sog.", "u. U.", "o. Ä.", "i. S. d.",
        "i. S. v.", "s. o.", "s. u.", "z. T.", "3 Mio.", "2 Mrd.", "Tel.", "Str.",
    };
    for (const char *abbreviation : abbreviations) {
        const QString written = QString::fromUtf8(abbreviation);
        SCOPED_TRACE(written.toStdString());
        const QString sentence = QStringLiteral("es gilt %1 die Regel").arg(written);
        EXPECT_EQ(DictationCommands::apply(sentence, Mode::prose).text, QStringLiteral("Es gilt %1 die Regel").arg(written));
        EXPECT_EQ(RuleBasedEnhancer::cleanUp(sentence), QStringLiteral("Es gilt %1 die Regel.").arg(written));
    }
}

TEST(SentenceEnds, AbbreviationsInDictations)
{
    const Case cases[] = {
        {"an article of the constitution", QStringLiteral("Nach Art. 3 des Grundgesetzes"),
         QStringLiteral("Nach Art. 3 des Grundgesetzes"), QStringLiteral("Nach Art. 3 des Grundgesetzes.")},
        {"the noun Art ends its sentence", QStringLiteral("Das ist seine Art Punkt er kommt morgen"),
         QStringLiteral("Das ist seine Art. Er kommt morgen"), QStringLiteral("Das ist seine Art. Er kommt morgen.")},
        {"the adjective alt ends its sentence", QStringLiteral("Das Haus ist alt Punkt es steht leer"),
         QStringLiteral("Das Haus ist alt. Es steht leer"), QStringLiteral("Das Haus ist alt. Es steht leer.")},
        {"a title and a degree", QStringLiteral("Herr Dr. med. Yilmaz kommt komma in ca. vier Wochen"),
         QStringLiteral("Herr Dr. med. Yilmaz kommt, in ca. vier Wochen"),
         QStringLiteral("Herr Dr. med. Yilmaz kommt, in ca. vier Wochen.")},
        {"two parts in two cases", QStringLiteral("das wird u. U. schwierig"), QStringLiteral("Das wird u. U. schwierig"),
         QStringLiteral("Das wird u. U. schwierig.")},
        {"geht's is no S.", QStringLiteral("Wie geht's Punkt ich hoffe gut"), QStringLiteral("Wie geht's. Ich hoffe gut"),
         QStringLiteral("Wie geht's. Ich hoffe gut.")},
        {"war's is no S.", QStringLiteral("So war's Punkt danach kam die Post"),
         QStringLiteral("So war's. Danach kam die Post"), QStringLiteral("So war's. Danach kam die Post.")},
        {"gibt's is no S.", QStringLiteral("Das gibt's Punkt so ist es"), QStringLiteral("Das gibt's. So ist es"),
         QStringLiteral("Das gibt's. So ist es.")},
        {"an abbreviation after an opening bracket", QStringLiteral("der Antrag (s. o.) liegt vor"),
         QStringLiteral("Der Antrag (s. o.) liegt vor"), QStringLiteral("Der Antrag (s. o.) liegt vor.")},
        {"a lower-case s. is no S.", QStringLiteral("es galt Variante s. dann ging er"),
         QStringLiteral("Es galt Variante s. Dann ging er"), QStringLiteral("Es galt Variante s. Dann ging er.")},
        {"the folded point after usw. ends the sentence", QStringLiteral("Gas Komma Wasser usw. Punkt dann folgt die Abrechnung"),
         std::nullopt, QStringLiteral("Gas, Wasser usw. Dann folgt die Abrechnung.")},
        {"and after z. B. at the end", QStringLiteral("etwa Strom z. B. Punkt"), std::nullopt,
         QStringLiteral("Etwa Strom z. B.")},
    };
    expectBothPasses(std::begin(cases), std::end(cases));
}

TEST(SentenceEnds, AnOrdinalBeforeALowerCaseWordEndsNoSentence)
{
    const Case cases[] = {
        {"the tenth of each quarter", QStringLiteral("die Zahlung erfolgt bis zum 10. jedes Quartals"),
         QStringLiteral("Die Zahlung erfolgt bis zum 10. jedes Quartals"),
         QStringLiteral("Die Zahlung erfolgt bis zum 10. jedes Quartals.")},
        {"the second working day", QStringLiteral("Ab dem 2. folgenden Werktag gilt die Frist"),
         QStringLiteral("Ab dem 2. folgenden Werktag gilt die Frist"),
         QStringLiteral("Ab dem 2. folgenden Werktag gilt die Frist.")},
        {"a spoken point after a number ends one", QStringLiteral("Die Summe beträgt 350 Punkt Danach folgt die Abrechnung"),
         QStringLiteral("Die Summe beträgt 350. Danach folgt die Abrechnung"),
         QStringLiteral("Die Summe beträgt 350. Danach folgt die Abrechnung.")},
        {"also before a lower-case word", QStringLiteral("Die Summe beträgt 350 Punkt danach folgt die Abrechnung"),
         QStringLiteral("Die Summe beträgt 350. Danach folgt die Abrechnung"),
         QStringLiteral("Die Summe beträgt 350. Danach folgt die Abrechnung.")},
        {"a spoken point after an ordinal", QStringLiteral("wir treffen uns am 10. punkt danach folgt die Anhörung"),
         std::nullopt, QStringLiteral("Wir treffen uns am 10. Danach folgt die Anhörung.")},
        {"a month's name is a noun", QStringLiteral("am 1. januar punkt"), QStringLiteral("Am 1. Januar."),
         QStringLiteral("Am 1. Januar.")},
        {"an amount at a sentence end is no ordinal", QStringLiteral("es kostet 1.500. dann zahlen wir"),
         QStringLiteral("Es kostet 1.500. Dann zahlen wir"), QStringLiteral("Es kostet 1.500. Dann zahlen wir.")},
        {"an item's number begins its line as a sentence", QStringLiteral("Offen sind doppelpunkt neue zeile 1. die Miete neue zeile 2. die Nebenkosten"),
         QStringLiteral("Offen sind:\n1. Die Miete\n2. Die Nebenkosten"), QStringLiteral("Offen sind:\n1. Die Miete\n2. Die Nebenkosten.")},
        {"a digit glued to a word is no ordinal", QStringLiteral("Zimmer B10. dann links"),
         QStringLiteral("Zimmer B10. Dann links"), QStringLiteral("Zimmer B10. Dann links.")},
    };
    expectBothPasses(std::begin(cases), std::end(cases));
    // Compact text has no capitals and no blank after a mark; the ordinal keeps its point.
    EXPECT_EQ(DictationCommands::apply(QStringLiteral("bis zum 10. jedes Quartals"), Mode::compact).text,
              QStringLiteral("bis zum 10.jedes Quartals"));
}

// The stand-in for an ordinal's point never leaves a pass, not even one the transcript brought.
TEST(SentenceEnds, TheOrdinalMarkerNeverLeavesAPass)
{
    const QString stray = QStringLiteral("am 10. jedes ") + QChar(Abbreviations::kOrdinalPoint) + QStringLiteral("x");
    EXPECT_EQ(Abbreviations::markOrdinals(stray).count(QChar(Abbreviations::kOrdinalPoint)), 1);
    for (const QString &out : {DictationCommands::apply(stray, Mode::prose).text,
                               DictationCommands::apply(stray, Mode::compact).text, RuleBasedEnhancer::cleanUp(stray)})
        EXPECT_FALSE(out.contains(QChar(Abbreviations::kOrdinalPoint))) << out.toStdString();
}

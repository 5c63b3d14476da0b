#include "DictationControllerFixture.h"

namespace {

// The law texts the program ships; empty when it was built without the law documents.
LegalCorpus &shippedLaws()
{
    static LegalCorpus laws{LegalCorpus::Locations{QString(), LegalCorpus::builtInCorpusPath()}};
    return laws;
}

// The whole pipeline as a legal guardian dictates into the word processor: spoken commands (or the
// clean-up alone), the law references from the built-in corpus and the file-note style.
class DictationSentencesTest : public DictationControllerTest {
public:
    DictationSentencesTest()
    {
        useCorpus(shippedLaws());
        settings.cleanupMode = CleanupMode::rules;
        context = DictationContext{QStringLiteral("LibreOffice Writer"), QStringLiteral("libreoffice-writer"),
                                   DictationContext::FieldKind::multiLine};
    }

    QString dictated(const QString &transcript, bool commands)
    {
        inserted.clear();
        settings.dictationCommandsEnabled = commands;
        dictateAndFinish(transcript);
        const bool delivered = waitForIdleAfterInsert();
        // The next dictation may begin once the delivered one has hidden its overlay.
        clock.advance(250ms);
        return delivered ? inserted.value(0) : QStringLiteral("(nicht eingefügt)");
    }
};

struct Case {
    const char *raw;
    bool commands;
    const char *text;
};

void expectDictations(DictationSentencesTest &test, const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c)
        EXPECT_EQ(test.dictated(QString::fromUtf8(c->raw), c->commands), QString::fromUtf8(c->text)) << c->raw;
}

} // namespace

TEST_F(DictationSentencesTest, SpokenMarksAfterAParticleOrAPronounAndNounsThatStayWords)
{
    const Case cases[] = {
        {"lege ich hiermit Einspruch ein Punkt Die Begründung folgt gesondert", true,
         "Lege ich hiermit Einspruch ein. Die Begründung folgt gesondert."},
        {"Bitte teilen Sie uns mit Komma wann der Termin stattfindet", true,
         "Bitte teilen Sie uns mit, wann der Termin stattfindet."},
        {"Den Umzug führen wir nächste Woche durch Punkt Danach melden wir uns", true,
         "Den Umzug führen wir nächste Woche durch. Danach melden wir uns."},
        {"Das gilt auch für das Punkt Frau Berger kommt morgen", true, "Das gilt auch für das. Frau Berger kommt morgen."},
        {"bitte prüfen Sie das Punkt", true, "Bitte prüfen Sie das."},
        {"Sobald der Bescheid vorliegt Komma werden wir ihn prüfen", true,
         "Sobald der Bescheid vorliegt, werden wir ihn prüfen."},
        {"Das Gutachten liegt vor Punkt Wird es angefochten Komma folgt die Anhörung", true,
         "Das Gutachten liegt vor. Wird es angefochten, folgt die Anhörung."},
        {"lege ich Einspruch ein Punkt die Begründung folgt", false, "Lege ich Einspruch ein. Die Begründung folgt."},
        {"Wir legen gegen den Bescheid vom 3. März 2026 Widerspruch ein Punkt Eine Begründung reichen wir nach", true,
         "Wir legen gegen den Bescheid vom 03.03.2026 Widerspruch ein. Eine Begründung reichen wir nach."},
        {"der punkt ist klar", true, "Der punkt ist klar."},
        {"ein komma fehlt", true, "Ein komma fehlt."},
        {"punkt ist wichtig", true, "Punkt ist wichtig."},
        {"Das Komma ist falsch gesetzt", true, "Das Komma ist falsch gesetzt."},
        {"Ein Punkt der Vereinbarung fehlt noch", true, "Ein Punkt der Vereinbarung fehlt noch."},
        {"Ein Punkt der Vereinbarung fehlt noch", false, "Ein Punkt der Vereinbarung fehlt noch."},
        {"Offen ist noch ein Punkt der Vereinbarung Komma nämlich die Miete", true,
         "Offen ist noch ein Punkt der Vereinbarung, nämlich die Miete."},
    };
    expectDictations(*this, std::begin(cases), std::end(cases));
}

TEST_F(DictationSentencesTest, ASpokenPointAfterAnInsertedSectionEndsItsSentence)
{
    if (shippedLaws().sectionCount() == 0)
        GTEST_SKIP() << "the built-in corpus was made without the law documents";
    const QString text =
        dictated(QStringLiteral("füge Paragraf 1821 BGB ein Punkt Mit freundlichen Grüßen"), true);
    EXPECT_TRUE(text.startsWith(QStringLiteral("§ 1821 BGB"))) << text.toStdString();
    // The section ends in its own full stop; the one spoken after "ein" goes.
    EXPECT_TRUE(text.endsWith(QStringLiteral("zu verbessern. Mit freundlichen Grüßen."))) << text.toStdString();
}

TEST_F(DictationSentencesTest, AbbreviationsAndOrdinalsEndNoSentence)
{
    const Case cases[] = {
        {"Wie geht's Punkt ich hoffe gut", true, "Wie geht's. Ich hoffe gut."},
        {"Gas Komma Wasser usw. Punkt dann folgt die Abrechnung", false, "Gas, Wasser usw. Dann folgt die Abrechnung."},
        {"Gas Komma Wasser usw. Punkt dann folgt die Abrechnung", true, "Gas, Wasser usw. Dann folgt die Abrechnung."},
        {"Nach Art. 3 des Grundgesetzes", true, "Nach Art. 3 des Grundgesetzes."},
        {"Herr Dr. med. Yilmaz kommt", true, "Herr Dr. med. Yilmaz kommt."},
        {"in ca. vier Wochen", true, "In ca. vier Wochen."},
        {"das wird u. U. schwierig", true, "Das wird u. U. schwierig."},
        {"Die Kosten sind bis zum 10. jedes Quartals zu zahlen", true, "Die Kosten sind bis zum 10. jedes Quartals zu zahlen."},
        {"Ab dem 2. folgenden Werktag läuft die Frist", true, "Ab dem 2. folgenden Werktag läuft die Frist."},
        {"Die Summe beträgt 350 Punkt Danach folgt die Abrechnung", true, "Die Summe beträgt 350. Danach folgt die Abrechnung."},
        {"Die Summe beträgt 350 Punkt danach folgt die Abrechnung", false, "Die Summe beträgt 350. Danach folgt die Abrechnung."},
    };
    expectDictations(*this, std::begin(cases), std::end(cases));
}

// Letters and file notes as a guardian dictates them, beyond the rules' own examples: a mark after a
// particle or a pronoun, the nouns beside it, abbreviations and ordinals in the middle and at the end.
TEST_F(DictationSentencesTest, EverydayDictationsKeepMarksAndNounsApart)
{
    const Case cases[] = {
        {"Der Betreuer nimmt den Termin wahr Punkt Die Betreute kommt mit Punkt", true,
         "Der Betreuer nimmt den Termin wahr. Die Betreute kommt mit."},
        {"Bitte rufen Sie mich an Komma sobald das Gutachten vorliegt", true,
         "Bitte rufen Sie mich an, sobald das Gutachten vorliegt."},
        {"Der nächste Punkt ist die Wohnungsauflösung", true, "Der nächste Punkt ist die Wohnungsauflösung."},
        {"Wir sind mit Punkt 3 der Vereinbarung einverstanden", true, "Wir sind mit Punkt 3 der Vereinbarung einverstanden."},
        {"Das Schreiben vom 5. März liegt vor Punkt", true, "Das Schreiben vom 5. März liegt vor."},
        {"Bitte rufen Sie Herrn Dr. Weber an Punkt er erwartet Ihren Anruf", true,
         "Bitte rufen Sie Herrn Dr. Weber an. Er erwartet Ihren Anruf."},
        {"Das ist das sog. Pflegegeld Punkt es wird monatlich gezahlt", true,
         "Das ist das sog. Pflegegeld. Es wird monatlich gezahlt."},
        {"Der Termin ist am 3. des Monats", true, "Der Termin ist am 3. des Monats."},
        {"Wir brauchen Strom Komma Gas usw. Punkt Die Rechnung folgt", true, "Wir brauchen Strom, Gas usw. Die Rechnung folgt."},
        {"Wie war's Punkt alles in Ordnung", true, "Wie war's. Alles in Ordnung."},
    };
    expectDictations(*this, std::begin(cases), std::end(cases));
}

// A sentence opener goes where its sentence goes on, and stays where it is the whole sentence.
TEST_F(DictationSentencesTest, AnOpenerAloneIsWhatWasSaid)
{
    const Case cases[] = {
        {"Wie war's Punkt gut", true, "Wie war's. Gut."},
        {"Wie war's Punkt gut", false, "Wie war's. Gut."},
        {"okay", true, "Okay."},
        {"Ist der Termin am Montag recht Fragezeichen Okay Punkt Dann bis Montag", true,
         "Ist der Termin am Montag recht? Okay. Dann bis Montag."},
        {"Vielen Dank für Ihre Nachricht Punkt Gut Komma dann sehen wir uns am Montag", true,
         "Vielen Dank für Ihre Nachricht. Dann sehen wir uns am Montag."},
        {"also die Betreute ist einverstanden", false, "Die Betreute ist einverstanden."},
    };
    expectDictations(*this, std::begin(cases), std::end(cases));
}

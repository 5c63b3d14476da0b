#include "DictationControllerFixture.h"

namespace {

// The law texts the program ships; empty when it was built without the law documents.
LegalCorpus &builtInCorpus()
{
    static LegalCorpus corpus{LegalCorpus::Locations{QString(), LegalCorpus::builtInCorpusPath()}};
    return corpus;
}

// Letters and file notes as a legal guardian dictates them, through every pass into the word
// processor (its profile writes the file-note style) with the built-in law corpus.
class WholeDictationTest : public DictationControllerTest {
protected:
    void SetUp() override
    {
        if (builtInCorpus().laws().isEmpty())
            GTEST_SKIP() << "the built-in corpus was made without the law documents";
        useCorpus(builtInCorpus());
        settings.cleanupMode = CleanupMode::rules;
        context = DictationContext{QStringLiteral("LibreOffice Writer"), QStringLiteral("libreoffice-writer"),
                                   DictationContext::FieldKind::multiLine};
    }

    QStringList recordings() const
    {
        return QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")});
    }
};

} // namespace

TEST_F(WholeDictationTest, CitationsTimesAndAddressesComeOutAsWritten)
{
    struct Case {
        const char *spoken;
        const char *written;
    };
    const Case cases[] = {
        {"Paragraf 1906 i. V. m. Paragraf 1831 BGB", "§ 1906 i. V. m. § 1831 BGB."},
        {"Paragraf 1835 f. BGB", "§ 1835 f. BGB."},
        {"Paragraf 1835 a BGB", "§ 1835a BGB."},
        {"Paragraf 1835 ff. BGB", "§ 1835 ff. BGB."},
        {"Der Antrag nach Paragraf 1835 a BGB wurde am 3. März 2026 gestellt Punkt",
         "Der Antrag nach § 1835a BGB wurde am 03.03.2026 gestellt."},
        {"Die Genehmigung richtet sich nach Paragraf 1906 a Absatz 1 BGB i. V. m. Paragraf 1831 BGB Punkt",
         "Die Genehmigung richtet sich nach § 1906a Abs. 1 BGB i. V. m. § 1831 BGB."},
        {"Die Kosten richten sich nach Paragraf 1835 f. BGB Punkt", "Die Kosten richten sich nach § 1835 f. BGB."},
        {"um 9 Doppelpunkt 45 Uhr", "Um 9:45 Uhr."},
        {"Der Anhörungstermin ist am 5. Mai 2026 um 14 Doppelpunkt 30 Uhr im Amtsgericht Punkt",
         "Der Anhörungstermin ist am 05.05.2026 um 14:30 Uhr im Amtsgericht."},
        {"Tagesordnung Doppelpunkt Bericht", "Tagesordnung: Bericht."},
        {"unter www Punkt kreisverein Punkt de Punkt bis bald", "Unter www.kreisverein.de. Bis bald."},
        {"www Punkt kreis Bindestrich verein Punkt de Punkt bis bald", "www.kreis-verein.de. Bis bald."},
        {"Die Formulare finden Sie unter www Punkt betreuungs Bindestrich verein Punkt de Punkt Mit freundlichen Grüßen",
         "Die Formulare finden Sie unter www.betreuungs-verein.de. Mit freundlichen Grüßen."},
        {"Die Seite www Punkt kreisverein Punkt de ist neu", "Die Seite www.kreisverein.de ist neu."},
        {"unter www Punkt kreisverein Punkt de Punkt", "Unter www.kreisverein.de."},
        {"Eltern Bindestrich Kind Bindestrich Beziehung", "Eltern- Kind- Beziehung."},
    };
    for (const Case &c : cases) {
        inserted.clear();
        dictateAndFinish(QString::fromUtf8(c.spoken));
        ASSERT_TRUE(waitForIdleAfterInsert()) << c.spoken;
        EXPECT_EQ(inserted.value(0), QString::fromUtf8(c.written)) << c.spoken;
        clock.advance(250ms);
    }
}

// A discard phrase throws the dictation away only where it ends it; inside a sentence it is what
// the guardian says, and the dictation is delivered, kept and its recording handled as any other.
TEST_F(WholeDictationTest, ADiscardPhraseDiscardsOnlyAtTheEnd)
{
    struct Case {
        const char *spoken;
        // Empty for a discarded dictation.
        const char *written;
    };
    const Case cases[] = {
        {"Die Betreute möchte alles löschen lassen Komma was auf dem Handy ist",
         "Die Betreute möchte alles löschen lassen, was auf dem Handy ist."},
        {"Herr Berger will das Diktat verwerfen lassen Punkt", "Herr Berger will das Diktat verwerfen lassen."},
        {"Die Betreute möchte alles löschen", ""},
        {"Das war nichts Komma alles verwerfen Punkt", ""},
    };
    for (const Case &c : cases) {
        inserted.clear();
        QFile::remove(DiagnosticsLog::filePath());
        const qsizetype kept = history.entries().size();
        dictateAndFinish(QString::fromUtf8(c.spoken));
        const QString written = QString::fromUtf8(c.written);
        if (written.isEmpty()) {
            ASSERT_TRUE(TestSupport::waitUntil(
                [&] { return LogReader::text().contains(QStringLiteral("Diktat auf Zuruf verworfen.")); }))
                << c.spoken;
            EXPECT_TRUE(inserted.isEmpty()) << c.spoken;
            EXPECT_EQ(history.entries().size(), kept) << c.spoken;
        } else {
            ASSERT_TRUE(waitForIdleAfterInsert()) << c.spoken;
            EXPECT_EQ(inserted.value(0), written) << c.spoken;
            ASSERT_EQ(history.entries().size(), kept + 1) << c.spoken;
            EXPECT_EQ(history.entries().first().text, written) << c.spoken;
            EXPECT_FALSE(LogReader::text().contains(QStringLiteral("Diktat auf Zuruf verworfen."))) << c.spoken;
        }
        EXPECT_EQ(controller->phase(), DictationPhase::idle()) << c.spoken;
        EXPECT_TRUE(recordings().isEmpty()) << c.spoken;
        EXPECT_TRUE(rescuedTexts().isEmpty()) << c.spoken;
        clock.advance(250ms);
    }
}

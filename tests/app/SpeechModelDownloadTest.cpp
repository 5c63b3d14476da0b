#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "platform/fakes/FakeModelDownloader.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kGB = 1'000'000'000;

struct Fixture {
    explicit Fixture(SpeechModelDownload::Machine machine = {9, 16 * kGB}) : download(downloader, models, settings, machine) {}

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakeModelDownloader downloader;
    FakeSpeechModels models;
    SpeechModelDownload download;
};

using Phase = SpeechModelDownload::Phase;

TEST(SpeechModelDownloadTest, OffersTheThreeModelsOfWhisperCppWithTheirPublishedHashes)
{
    Fixture f;
    const auto &choices = f.download.choices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(f.download.label(0), QStringLiteral("base – 141 MiB"));
    EXPECT_EQ(f.download.label(1), QStringLiteral("small – 465 MiB"));
    EXPECT_EQ(f.download.label(2), QStringLiteral("large-v3-turbo (q5_0) – 547 MiB"));
    for (const auto &choice : choices) {
        EXPECT_EQ(choice.sha1.size(), 40) << choice.fileName.toStdString();
        EXPECT_TRUE(choice.fileName.startsWith(QStringLiteral("ggml-")) && choice.fileName.endsWith(QStringLiteral(".bin")));
    }
}

// The cost line follows the machine: more cores, less time; too little memory, no offer.
TEST(SpeechModelDownloadTest, CostLineSaysWhatAModelCostsOnThisMachine)
{
    struct Case {
        SpeechModelDownload::Machine machine;
        int choice;
        QString line;
        bool fits;
    };
    const Case cases[] = {
        {{9, 16 * kGB}, 0, QStringLiteral("Hier unter 1 s Rechenzeit je Diktat bis 30 s (8 Kerne), rund 0,4 GB Arbeitsspeicher."), true},
        {{5, 16 * kGB}, 1, QStringLiteral("Hier etwa 3,5 s Rechenzeit je Diktat bis 30 s (4 Kerne), rund 0,9 GB Arbeitsspeicher."), true},
        {{16, 16 * kGB}, 2, QStringLiteral("Hier etwa 11 s Rechenzeit je Diktat bis 30 s (8 Kerne), rund 1,1 GB Arbeitsspeicher."), true},
        {{1, 2 * kGB}, 2, QStringLiteral("Zu groß für diesen Rechner: braucht rund 1,1 GB Arbeitsspeicher, vorhanden sind 2,0 GB."), false},
    };
    for (const Case &c : cases) {
        Fixture f(c.machine);
        EXPECT_EQ(f.download.costLine(c.choice), c.line);
        EXPECT_EQ(f.download.fits(c.choice), c.fits);
    }
}

TEST(SpeechModelDownloadTest, DownloadGoesIntoTheModelFolderFromWhisperCppsHost)
{
    Fixture f;
    f.models.folder = QStringLiteral("/models");
    f.download.offer();
    EXPECT_EQ(f.download.phase(), Phase::choosing);
    f.download.selected = 1;
    f.download.start();
    EXPECT_EQ(f.download.phase(), Phase::downloading);
    EXPECT_EQ(f.downloader.transcript,
              QStringList{QStringLiteral(
                  "start(https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin → /models/ggml-small.bin)")});
    EXPECT_EQ(f.downloader.lastRequest.sha1, QByteArray("55356645c2b361a969dfd0ef2c5a50d530afd8d5"));

    f.downloader.progress(233 << 20, 466 << 20);
    EXPECT_EQ(f.download.percent(), 50);
    EXPECT_EQ(f.download.status(), QStringLiteral("Lädt ggml-small.bin … 50 % (233 MiB von 466 MiB)"));
    f.downloader.progress(10 << 20, 0);
    EXPECT_EQ(f.download.percent(), -1);
    EXPECT_EQ(f.download.status(), QStringLiteral("Lädt ggml-small.bin … 10 MiB"));
}

TEST(SpeechModelDownloadTest, FinishedDownloadSwitchesToWhisper)
{
    Fixture f;
    ASSERT_EQ(f.settings.engine(), TranscriptionEngine::pocketSphinx);
    f.download.start();
    f.downloader.finish();
    EXPECT_EQ(f.download.phase(), Phase::done);
    EXPECT_EQ(f.settings.engine(), TranscriptionEngine::speechAnalyzer);
    EXPECT_EQ(f.download.status(), QStringLiteral("ggml-base.bin ist installiert; Whisper erkennt damit ab dem nächsten Diktat."));
}

TEST(SpeechModelDownloadTest, FailureSaysWhyAndCancelSaysItResumes)
{
    Fixture f;
    f.download.start();
    f.downloader.finish(Problem::because(QStringLiteral("Der Datenträger ist voll.")));
    EXPECT_EQ(f.download.phase(), Phase::failed);
    EXPECT_EQ(f.download.status(), QStringLiteral("Download fehlgeschlagen: Der Datenträger ist voll."));
    EXPECT_EQ(f.settings.engine(), TranscriptionEngine::pocketSphinx);

    f.download.start();
    f.download.cancel();
    EXPECT_EQ(f.download.phase(), Phase::idle);
    EXPECT_EQ(f.downloader.transcript.last(), QStringLiteral("cancel"));
    EXPECT_TRUE(f.download.status().contains(QStringLiteral("setzt dort fort")));
    // A late report of the cancelled download changes nothing.
    f.downloader.finish();
    EXPECT_EQ(f.download.phase(), Phase::idle);
}

// A model installed since (by hand, say) makes the failure's line and its retry stale; a model that
// served already when the download failed does not.
TEST(SpeechModelDownloadTest, AModelInstalledSinceAFailureOrACancelClearsItsLine)
{
    const InstalledSpeechModel base{QStringLiteral("ggml-base.bin"), 141LL << 20, QStringLiteral("base")};
    const InstalledSpeechModel small{QStringLiteral("ggml-small.bin"), 465LL << 20, QStringLiteral("small")};
    struct Case {
        const char *name;
        std::optional<InstalledSpeechModel> before;
        bool cancelled;
        std::optional<InstalledSpeechModel> after;
        bool cleared;
    };
    const Case cases[] = {
        {"a failure, then a model by hand", std::nullopt, false, base, true},
        {"a cancel, then a model by hand", std::nullopt, true, base, true},
        {"a failure and still no model", std::nullopt, false, std::nullopt, false},
        {"a failure beside the model that served already", base, false, base, false},
        {"a failure, then another model", base, false, small, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.settings.language = DictationLanguage::german;
        if (c.before)
            f.models.models[QStringLiteral("de-DE")] = *c.before;
        f.download.start();
        if (c.cancelled)
            f.download.cancel();
        else
            f.downloader.finish(Problem::because(QStringLiteral("Keine Netzverbindung.")));
        const Phase said = f.download.phase();
        f.models.models.remove(QStringLiteral("de-DE"));
        if (c.after)
            f.models.models[QStringLiteral("de-DE")] = *c.after;
        f.download.forgetStaleLine();
        EXPECT_EQ(f.download.phase(), c.cleared ? Phase::idle : said);
        EXPECT_EQ(f.download.status().isEmpty(), c.cleared);
    }
}

TEST(SpeechModelDownloadTest, ModelTooLargeForTheMachineIsNotStarted)
{
    Fixture f({2, 2 * kGB});
    f.download.selected = 2;
    f.download.start();
    EXPECT_EQ(f.download.phase(), Phase::failed);
    EXPECT_TRUE(f.downloader.transcript.isEmpty());
}

} // namespace

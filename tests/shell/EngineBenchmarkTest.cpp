#include "shell/selftest/EngineBenchmark.h"
#include "shell/selftest/SelfTests.h"

#include "platform/fakes/FakeAudioFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeSpeechRecognizer.h"
#include "shell/selftest/TestRecordings.h"
#include "speech/ClassicTranscriber.h"

#include "SelfTestSupport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QString kCategory = QStringLiteral("bench");
constexpr AudioFormat kFormat{16000, 1};
// Two buffers of 4096 frames at 16 kHz: the feeding ends 0.512 s after the start.
constexpr std::uint32_t kFrames = 8192;
constexpr auto kOneBuffer = 256ms;

class EngineBenchmarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelfTestSupport::clearLog();
        ASSERT_TRUE(folder.isValid());
        service.install(QStringLiteral("de-DE"));
    }

    void writeRecording()
    {
        const std::vector<float> silence(kFrames, 0.0f);
        auto writer = files.openForWriting(folder.filePath(QStringLiteral("Testdiktat.flac")), kFormat);
        writer->write(AudioBuffer(silence.data(), kFrames, kFormat));
    }

    EngineBenchmark::Services services()
    {
        return {{{QStringLiteral("PocketSphinx"), [this] { return ClassicTranscriber::create(service); }}},
                files,
                clock,
                recordings};
    }

    // Starts the comparison; `measurements` is filled in when it has ended.
    void start(QStringList hints = {QStringLiteral("Betreuung"), QStringLiteral("Amtsgericht")})
    {
        [](EngineBenchmarkTest *self, EngineBenchmark::Services s, EngineBenchmark::Settings settings) -> QCoro::Task<> {
            self->measurements = co_await EngineBenchmark::run(std::move(s), std::move(settings));
            self->done = true;
        }(this, services(), {kGerman, std::move(hints)});
    }

    // Waits for the run's recording to be read (a worker thread) and its feeding to wait on the
    // clock. The time-out of each earlier run that finished in time still sleeps: `lingering`.
    void waitForFeeding(int lingering = 0)
    {
        ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleeps() > lingering; }));
    }

    // The engine hands partial results to the main loop; they count when they arrive there.
    void deliverPartial(const QString &text)
    {
        service.lastTask()->deliverResult(text, false);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    TestRecordings recordings{folder.path()};
    FakeAudioFiles files;
    FakeClock clock;
    FakeSpeechRecognizerService service;
    std::vector<EngineBenchmark::Measurement> measurements;
    bool done = false;
};

} // namespace

TEST_F(EngineBenchmarkTest, NormalRunsLogTheirTimingsInOneColumn)
{
    writeRecording();
    start();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        waitForFeeding(run);
        clock.advance(kOneBuffer);
        // The first partial after one buffer; only the first counts.
        deliverPartial(QStringLiteral("Akten"));
        clock.advance(kOneBuffer);
        deliverPartial(QStringLiteral("Aktenvermerk zum"));
        ASSERT_TRUE(service.lastTask()->request()->isAudioEnded());
        clock.advance(1250ms);
        service.lastTask()->deliverResult(QStringLiteral("Aktenvermerk zum Betreuungsverfahren"), true);
        if (run == 0) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return service.tasks().size() == 2; }));
        }
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));

    const QString block = QStringLiteral("\n    nach Loslassen : 1.25s\n    erstes Teilerg.: 0.26s\n"
                                         "    Text           : Aktenvermerk zum Betreuungsverfahren");
    EXPECT_EQ(SelfTestSupport::entries(kCategory),
              QStringList({QStringLiteral("=== Engine-Vergleich, Testdiktat 28,5 s ==="),
                           QStringLiteral("▶ PocketSphinx ohne Wortschatz …"),
                           QStringLiteral("  PocketSphinx ohne Wortschatz") + block,
                           QStringLiteral("▶ PocketSphinx mit Wortschatz …"),
                           QStringLiteral("  PocketSphinx mit Wortschatz") + block,
                           QStringLiteral("=== Ende Engine-Vergleich ===")}));
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_FALSE(measurements[0].withVocabulary);
    EXPECT_TRUE(measurements[1].withVocabulary);
    // The hints only in the second pass, and on this machine only in both.
    EXPECT_TRUE(service.tasks()[0]->request()->contextualStrings.isEmpty());
    EXPECT_EQ(service.tasks()[1]->request()->contextualStrings,
              QStringList({QStringLiteral("Betreuung"), QStringLiteral("Amtsgericht")}));
    EXPECT_TRUE(service.tasks()[0]->request()->requiresOnDeviceRecognition);
}

TEST_F(EngineBenchmarkTest, FailuresAreFehlerEntriesAndTheComparisonGoesOn)
{
    struct Case {
        const char *name;
        bool engineInstalled;
        bool recordingReadable;
        // The final text the engine delivers, when it gets that far.
        QString finalText;
        QString error;
    };
    // In this order: only the last one writes a readable recording.
    const Case cases[] = {
        {"engine cannot start", false, false, {},
         QStringLiteral("Spracherkennung nicht verfügbar: Der Erkenner für de-DE ist gerade nicht bereit.")},
        {"recording unreadable", true, false, {}, QStringLiteral("Testdiktat nicht lesbar")},
        {"nothing recognised", true, true, QString(), QStringLiteral("kein Text erkannt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestSupport::clearLog();
        done = false;
        const int lingeringBefore = clock.pendingSleeps();
        const std::size_t tasksBefore = service.tasks().size();
        service.install(QStringLiteral("de-DE"), {c.engineInstalled, true});
        if (c.recordingReadable) {
            writeRecording();
        } else {
            // On disk, but no recording the audio files service can read.
            QFile junk(folder.filePath(QStringLiteral("Testdiktat.flac")));
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
            junk.write("kein Ton");
        }
        start();
        if (c.engineInstalled && c.recordingReadable) {
            for (int run = 0; run < 2; ++run) {
                waitForFeeding(lingeringBefore + run);
                clock.advance(2 * kOneBuffer);
                ASSERT_EQ(service.tasks().size(), tasksBefore + std::size_t(run) + 1);
                service.lastTask()->deliverResult(c.finalText, true);
                if (run == 0) {
                    ASSERT_TRUE(TestSupport::waitUntil([&] { return service.tasks().size() == tasksBefore + 2; }));
                }
            }
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
        const QString fehler = QStringLiteral(": FEHLER – ") + c.error;
        EXPECT_EQ(SelfTestSupport::entries(kCategory),
                  QStringList({QStringLiteral("=== Engine-Vergleich, Testdiktat 28,5 s ==="),
                               QStringLiteral("▶ PocketSphinx ohne Wortschatz …"),
                               QStringLiteral("  PocketSphinx ohne Wortschatz") + fehler,
                               QStringLiteral("▶ PocketSphinx mit Wortschatz …"),
                               QStringLiteral("  PocketSphinx mit Wortschatz") + fehler,
                               QStringLiteral("=== Ende Engine-Vergleich ===")}));
    }
}

TEST_F(EngineBenchmarkTest, ATimedOutEngineIsCancelledAndEndedBeforeTheNextRun)
{
    writeRecording();
    start();
    waitForFeeding();
    clock.advance(2 * kOneBuffer);
    // The engine never answers; no partial result either.
    clock.advance(EngineBenchmark::timeout);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return service.tasks().size() == 2; }));
    EXPECT_TRUE(service.tasks()[0]->isCancelled()) << "the hung run still works beside the next one";

    // The late answer of the first engine changes nothing.
    service.tasks()[0]->deliverResult(QStringLiteral("zu spät"), true);
    waitForFeeding();
    clock.advance(2 * kOneBuffer);
    clock.advance(400ms);
    service.lastTask()->deliverResult(QStringLiteral("Aktenvermerk"), true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));

    const QStringList logged = SelfTestSupport::entries(kCategory);
    ASSERT_EQ(logged.size(), 6);
    EXPECT_EQ(logged[2], QStringLiteral("  PocketSphinx ohne Wortschatz\n    nach Loslassen : 30.00s\n"
                                        "    erstes Teilerg.: –s\n    Text           : (Zeitüberschreitung nach 30 s)"));
    EXPECT_EQ(logged[4], QStringLiteral("  PocketSphinx mit Wortschatz\n    nach Loslassen : 0.40s\n"
                                        "    erstes Teilerg.: –s\n    Text           : Aktenvermerk"));
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_FALSE(measurements[0].error) << "a time-out is no error";
}

TEST_F(EngineBenchmarkTest, AMissingRecordingIsOneLineAndNothingMeasured)
{
    start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_TRUE(measurements.empty());
    EXPECT_TRUE(service.tasks().empty());
    EXPECT_EQ(SelfTestSupport::entries(kCategory), QStringList(QStringLiteral("Testdiktat.flac fehlt im Programm.")));
}

TEST(EngineComparisonEnginesTest, WhisperIsComparedOnlyWithAModelThatServesTheDictationLanguage)
{
    FakeSpeechRecognizerService classic;
    const auto make = [&classic](TranscriptionEngine engine, bool whisperInstalled) -> std::shared_ptr<StreamingTranscriber> {
        if (engine == TranscriptionEngine::speechAnalyzer && !whisperInstalled)
            return nullptr;
        return ClassicTranscriber::create(classic);
    };
    const QString englishOnly = QStringLiteral("Das Whisper-Modell „ggml-base.en.bin“ versteht nur Englisch.");
    struct Case {
        const char *name;
        bool whisperInstalled;
        Problem unavailable;
        QStringList engines;
        QStringList log;
    };
    const Case cases[] = {
        {"no whisper model", false, Problem::none(), {QStringLiteral("PocketSphinx")}, {}},
        {"a model for the language", true, Problem::none(), {QStringLiteral("PocketSphinx"), QStringLiteral("Whisper")}, {}},
        {"only a model for another language", true, Problem::because(englishOnly), {QStringLiteral("PocketSphinx")},
         {QStringLiteral("Whisper nicht im Vergleich: ") + englishOnly}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestSupport::clearLog();
        QStringList asked;
        const auto engines = SelfTests::comparedEngines(
            [&](TranscriptionEngine engine) { return make(engine, c.whisperInstalled); },
            [&](const QString &locale) {
                asked << locale;
                return c.unavailable;
            },
            kGerman);
        QStringList names;
        for (const auto &engine : engines)
            names << engine.name;
        EXPECT_EQ(names, c.engines);
        if (c.whisperInstalled) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("de-DE")});
        }
        EXPECT_EQ(SelfTestSupport::entries(kCategory), c.log);
    }
}

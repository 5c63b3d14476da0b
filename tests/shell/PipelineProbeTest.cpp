#include "shell/selftest/PipelineProbe.h"

#include "legal/LegalCorpus.h"
#include "platform/fakes/FakeAudioFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeSpeechRecognizer.h"
#include "shell/selftest/TestRecordings.h"
#include "speech/ClassicTranscriber.h"

#include "SelfTestSupport.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kCategory = QStringLiteral("probe");
constexpr AudioFormat kFormat{16000, 1};
constexpr std::uint32_t kFrames = 4096;
const QString kLetterAsRecognised = QStringLiteral(
    "Sehr geehrte Damen und Herren Komma neue Zeile wir bitten Sie den Betreuten in die Liste aufzunehmen Punkt "
    "neuer Absatz Mit freundlichen Grüßen neue Zeile Hannelore Brinkmann");

class PipelineProbeTest : public ::testing::Test {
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
        auto writer = files.openForWriting(folder.filePath(QStringLiteral("TestBefehle.flac")), kFormat);
        writer->write(AudioBuffer(silence.data(), kFrames, kFormat));
    }

    PipelineProbe::Settings settings(WritingStyle style, CleanupMode mode)
    {
        return {QLocale(QLocale::German, QLocale::Germany), style, {},
                DictationPasses::Inputs{.commandsEnabled = true,
                                        .cleanupMode = mode,
                                        .textBlocks = {},
                                        .now = clock.now(),
                                        .corpus = &corpus}};
    }

    // Runs the check; the recognizer answers case 1 with `recognised` once the audio has ended.
    QStringList check(PipelineProbe::Settings s, const QString &recognised = kLetterAsRecognised)
    {
        bool done = false;
        [](PipelineProbe::Services services, PipelineProbe::Settings s, bool &done) -> QCoro::Task<> {
            co_await PipelineProbe::run(std::move(services), std::move(s));
            done = true;
        }({[this] { return ClassicTranscriber::create(service); }, files, clock, recordings,
           [this](const QString &step) { steps << step; }},
          std::move(s), done);
        if (!service.tasks().empty()) {
            EXPECT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleeps() > 0; }));
            stepWhileRecognising = steps.value(steps.size() - 1);
            clock.advance(1s);
            EXPECT_TRUE(service.lastTask()->request()->isAudioEnded());
            service.lastTask()->deliverResult(recognised, true);
        }
        EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }));
        return SelfTestSupport::entries(kCategory);
    }

    QStringList steps;
    QString stepWhileRecognising;
    QTemporaryDir folder;
    TestRecordings recordings{folder.path()};
    FakeAudioFiles files;
    FakeClock clock;
    FakeSpeechRecognizerService service;
    LegalCorpus corpus{LegalCorpus::Locations{folder.path() + QStringLiteral("/none"), folder.path() + QStringLiteral("/none")}};
};

} // namespace

TEST_F(PipelineProbeTest, FiveBlocksShowEveryStageUnderOneColumn)
{
    writeRecording();
    const QStringList expected{
        QStringLiteral("=== Kettenprüfung ==="),
        QStringLiteral("--- Briefdiktat mit Umbruchbefehlen ---\n  gesprochen : ") + kLetterAsRecognised,
        QStringLiteral("  ROH        : ") + kLetterAsRecognised,
        QStringLiteral("  BEFEHLE    : Sehr geehrte Damen und Herren,⏎Wir bitten Sie den Betreuten in die Liste "
                       "aufzunehmen.⏎⏎Mit freundlichen Grüßen⏎Hannelore Brinkmann"),
        QStringLiteral("  erkannt    : komma, neue zeile, punkt, neuer absatz, neue zeile"),
        QStringLiteral("  REGELN     : Sehr geehrte Damen und Herren,⏎Wir bitten Sie den Betreuten in die Liste "
                       "aufzunehmen.⏎⏎Mit freundlichen Grüßen⏎Hannelore Brinkmann."),
        QStringLiteral("  ENDERGEBNIS: Sehr geehrte Damen und Herren,⏎Wir bitten Sie den Betreuten in die Liste "
                       "aufzunehmen.⏎⏎Mit freundlichen Grüßen⏎Hannelore Brinkmann."),
        QStringLiteral("--- Adresszeile, Wortform ---\n  gesprochen : www Punkt otto Punkt de"),
        QStringLiteral("  ROH (fest) : www Punkt otto Punkt de"),
        QStringLiteral("  BEFEHLE    : www.otto.de"),
        QStringLiteral("  erkannt    : punkt, punkt"),
        QStringLiteral("  ENDERGEBNIS: www.otto.de"),
        QStringLiteral("--- Adresszeile, von der Erkennung schon getrennt ---\n  gesprochen : www Punkt otto Punkt de"),
        QStringLiteral("  ROH (fest) : Www. Otto. De."),
        QStringLiteral("  BEFEHLE    : Www.Otto.De."),
        QStringLiteral("  erkannt    : (keine)"),
        QStringLiteral("  ENDERGEBNIS: www.otto.de"),
        QStringLiteral("--- Adresse mitten im Fließtext ---\n  gesprochen : siehe www Punkt otto Punkt de für Details"),
        QStringLiteral("  ROH (fest) : Siehe Www. Otto. De für Details"),
        QStringLiteral("  BEFEHLE    : Siehe Www. Otto. De für Details"),
        QStringLiteral("  erkannt    : (keine)"),
        QStringLiteral("  REGELN     : Siehe Www. Otto. De für Details."),
        QStringLiteral("  ENDERGEBNIS: Siehe www.otto.de für Details."),
        QStringLiteral("--- Satz, der wie eine Adresse aussieht (darf nicht greifen) ---\n"
                       "  gesprochen : Ende Punkt Aus Punkt"),
        QStringLiteral("  ROH (fest) : Ende. Aus."),
        QStringLiteral("  BEFEHLE    : Ende. Aus."),
        QStringLiteral("  erkannt    : (keine)"),
        QStringLiteral("  REGELN     : Ende. Aus."),
        QStringLiteral("  ENDERGEBNIS: Ende. Aus."),
        QStringLiteral("=== Ende Kettenprüfung ==="),
    };
    EXPECT_EQ(check(settings(WritingStyle::brief, CleanupMode::rules)), expected);
    // Recognised without hints, on this machine only.
    EXPECT_TRUE(service.transcript().contains(QStringLiteral(
        "recognitionTask(de-DE, partial=on, hint=dictation, onDevice=required, punctuation=off, hints=0)")));
}

// The check tells which case and step run, as they start: the recognition of the recording can
// take a minute with Whisper.
TEST_F(PipelineProbeTest, TellsEachStepAsItStarts)
{
    writeRecording();
    check(settings(WritingStyle::brief, CleanupMode::rules));
    EXPECT_EQ(stepWhileRecognising, QStringLiteral("Fall 1 von 5: Erkennung"));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Fall 1 von 5: Erkennung"), QStringLiteral("Fall 1 von 5: Textdurchgänge"),
                                  QStringLiteral("Fall 2 von 5: Textdurchgänge"), QStringLiteral("Fall 3 von 5: Textdurchgänge"),
                                  QStringLiteral("Fall 4 von 5: Textdurchgänge"), QStringLiteral("Fall 5 von 5: Textdurchgänge")}));
}

// A dictation cleans up by the clean-up mode (and not in compact fields); the check shows the same,
// whatever the writing style — else its final text differs from what the same words would insert.
TEST_F(PipelineProbeTest, CleanUpRunsUnderTheDictationsCondition)
{
    struct Case {
        const char *name;
        WritingStyle style;
        CleanupMode mode;
        // The three multi-line cases; the two search-field cases never.
        int cleanUpLines;
    };
    const Case cases[] = {
        {"neutral style, rule clean-up", WritingStyle::neutral, CleanupMode::rules, 3},
        {"letter style, no clean-up", WritingStyle::brief, CleanupMode::none, 0},
        {"letter style, local model", WritingStyle::brief, CleanupMode::local, 3},
    };
    writeRecording();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestSupport::clearLog();
        const QStringList logged = check(settings(c.style, c.mode));
        EXPECT_EQ(logged.filter(QRegularExpression(QStringLiteral("^  REGELN     : "))).size(), c.cleanUpLines);
        if (c.cleanUpLines == 0) {
            EXPECT_TRUE(logged.contains(QStringLiteral("  ENDERGEBNIS: Siehe www.otto.de für Details")))
                << "the sentence got a full stop no dictation would give it";
        }
    }
}

TEST_F(PipelineProbeTest, RecognizerFailuresAndAMissingRecordingDoNotStopTheCheck)
{
    struct Case {
        const char *name;
        bool recording;
        bool engineInstalled;
        QStringList firstCase;
    };
    const Case cases[] = {
        {"no recording", false, true,
         {QStringLiteral("  Audiodatei TestBefehle.flac fehlt im Programm.")}},
        {"engine cannot start", true, false,
         {QStringLiteral("  ROH        : (Start fehlgeschlagen: Spracherkennung nicht verfügbar: Für de-DE ist kein "
                         "Erkenner installiert.)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestSupport::clearLog();
        FakeSpeechRecognizerService fresh;
        if (c.engineInstalled)
            fresh.install(QStringLiteral("de-DE"));
        if (c.recording)
            writeRecording();
        bool done = false;
        [](PipelineProbe::Services services, PipelineProbe::Settings s, bool &done) -> QCoro::Task<> {
            co_await PipelineProbe::run(std::move(services), std::move(s));
            done = true;
        }({[&fresh] { return ClassicTranscriber::create(fresh); }, files, clock, recordings},
          settings(WritingStyle::brief, CleanupMode::rules), done);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
        const QStringList logged = SelfTestSupport::entries(kCategory);
        ASSERT_GE(logged.size(), 3);
        EXPECT_EQ(logged[2], c.firstCase.first());
        // The four fixed cases all ran, and the check ended.
        EXPECT_EQ(logged.filter(QRegularExpression(QStringLiteral("^  ENDERGEBNIS: "))).size(),
                  c.recording ? 5 : 4);
        EXPECT_EQ(logged.last(), QStringLiteral("=== Ende Kettenprüfung ==="));
    }
}

TEST_F(PipelineProbeTest, CaptionsAreFifteenCharactersWide)
{
    for (const char *name : {"gesprochen", "ROH", "ROH (fest)", "BEFEHLE", "erkannt", "REGELN", "ENDERGEBNIS"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PipelineProbe::caption(QString::fromLatin1(name)).size(), 15);
    }
}

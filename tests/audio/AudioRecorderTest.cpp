#include "audio/AudioRecorder.h"
#include "audio/RecordingsFolder.h"

#include "base/DiagnosticsLog.h"
#include "platform/core/MainThread.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeAudioFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/linux/audio/AudioFilesSndfile.h"

#include "support/LogReader.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Change = AudioRecorder::ConfigurationChange;

namespace {

constexpr std::uint32_t builtinID = 1;
constexpr std::uint32_t headsetID = 2;
constexpr std::uint32_t webcamID = 3;
const QString builtinName = QStringLiteral("Eingebautes Mikrofon");
constexpr AudioFormat mono48k{48000, 1};
constexpr std::uint32_t bufferFrames = 480; // 10 ms at 48 kHz
constexpr auto bufferInterval = 10ms;
constexpr float tolerance = 1e-4f;

void deliverPostedCalls()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class AudioRecorderTest : public ::testing::Test {
protected:
    AudioRecorderTest()
    {
        devices.setDevices({
            FakeInputDevices::input(builtinID, QStringLiteral("builtin"), builtinName),
            FakeInputDevices::input(headsetID, QStringLiteral("usb-headset"), QStringLiteral("USB-Headset")),
            FakeInputDevices::input(webcamID, QStringLiteral("webcam"), QStringLiteral("Webcam")),
        });
        devices.setDefaultInputID(builtinID);
        makeRecorder(files);
    }

    void makeRecorder(AudioFiles &audioFiles)
    {
        recorder.reset();
        auto fake = std::make_unique<FakeAudioEngine>(devices);
        engine = fake.get();
        recorder = std::make_unique<AudioRecorder>(devices, std::move(fake), audioFiles, clock);
        recorder->setOnBuffer([this](const AudioBuffer &buffer) {
            ++buffersReceived;
            framesReceived += buffer.frameLength();
        });
        QObject::connect(recorder.get(), &AudioRecorder::levelMeasured, [this](float level) { levels.push_back(level); });
        QObject::connect(recorder.get(), &AudioRecorder::configurationChangeReported,
                         [this](const Change &change) { changes.push_back(change); });
    }

    void SetUp() override
    {
        DiagnosticsLog::flush();
        QFile::remove(DiagnosticsLog::filePath());
        ASSERT_TRUE(temporary.isValid());
        // Each test starts without the recordings of the one before.
        QDir(QFileInfo(AudioRecorder::recordingsFolder()).path()).removeRecursively();
    }

    // One buffer of a constant signal, 10 ms after the previous one.
    void deliver(float value, std::uint32_t frames = bufferFrames)
    {
        const auto samples = FakeAudioEngine::constant(value, frames, engine->tapFormat());
        engine->deliver(AudioBuffer(samples.data(), frames, engine->tapFormat()));
        clock.advance(bufferInterval);
    }

public:
    // Public, so the tables of changes below can reach them.
    QTemporaryDir temporary;
    FakeInputDevices devices;
    FakeAudioFiles files;
    FakeClock clock;
    FakeAudioEngine *engine = nullptr;
    int buffersReceived = 0;
    std::size_t framesReceived = 0;
    std::vector<float> levels;
    std::vector<Change> changes;
    std::unique_ptr<AudioRecorder> recorder;
};

} // namespace

TEST_F(AudioRecorderTest, RecordsFromTheDefaultInputIntoANewPrivateFile)
{
    recorder->start(true);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(engine->transcript(), (QStringList{"reset", "setInputDevice(default)", "installTap(2048, 48000 Hz, 1 ch)",
                                                 "start(1)"}));
    ASSERT_TRUE(recorder->filePath());
    const QFileInfo file(*recorder->filePath());
    // The user's own state folder, which no other user reads and a power loss keeps.
    EXPECT_EQ(file.absolutePath(), TestSupport::homeFolder() + QStringLiteral("/.local/state/Quillmar/recordings"));
    static const QRegularExpression name(
        QStringLiteral("^dictation-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.caf$"));
    EXPECT_TRUE(name.match(file.fileName()).hasMatch()) << file.fileName().toStdString();
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(files.isOpen(*recorder->filePath()));

    deliver(0.5f);
    deliver(0.5f);
    EXPECT_EQ(buffersReceived, 2);
    EXPECT_EQ(files.framesWritten(*recorder->filePath()), 2 * bufferFrames);

    engine->clearTranscript();
    const auto stopped = recorder->stop();
    EXPECT_EQ(stopped, recorder->filePath());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(files.isOpen(file.filePath()));
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(engine->transcript(), (QStringList{"removeTap", "stop"}));
    // The closing zero arrives directly, without a turn of the event loop.
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), 0);

    // Every recording gets a name of its own.
    recorder->start(true);
    EXPECT_NE(recorder->filePath(), stopped);
}

TEST_F(AudioRecorderTest, StartWhileRecordingChangesNothing)
{
    recorder->start(true);
    const auto file = recorder->filePath();
    const auto calls = engine->transcript();
    EXPECT_NO_THROW(recorder->start(false));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->filePath(), file);
    EXPECT_EQ(engine->transcript(), calls);
}

TEST_F(AudioRecorderTest, WithoutDiskFeedsRecognizerAndMeterButKeepsNoFile)
{
    recorder->start(false);
    EXPECT_FALSE(recorder->filePath());
    deliver(1);
    deliverPostedCalls();
    EXPECT_EQ(buffersReceived, 1);
    EXPECT_EQ(levels, std::vector<float>{1});
    EXPECT_FALSE(recorder->stop());
    EXPECT_TRUE(files.transcript().isEmpty());
}

TEST_F(AudioRecorderTest, FailedStartsLeaveTheRecorderIdle)
{
    // No usable input: nothing is left behind, an earlier recording's file stays the current one.
    recorder->start(true);
    const auto earlier = recorder->stop();
    devices.setDevices({});
    engine->clearTranscript();
    try {
        recorder->start(true);
        FAIL() << "no exception";
    } catch (const AudioRecorderError &error) {
        EXPECT_EQ(error.kind(), AudioRecorderError::Kind::noInputDevice);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Kein Mikrofon gefunden."));
    }
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->filePath(), earlier);
    EXPECT_FALSE(engine->hasTap());
    EXPECT_FALSE(engine->transcript().join(' ').contains(QLatin1String("start(")));
}

TEST_F(AudioRecorderTest, FileThatCannotBeOpenedIsThrownUnchangedAndStartsNoEngine)
{
    files.failNextOpen(QStringLiteral("Kein Platz auf dem Gerät"));
    try {
        recorder->start(true);
        FAIL() << "no exception";
    } catch (const AudioFileError &error) {
        EXPECT_EQ(error.detail(), QStringLiteral("Kein Platz auf dem Gerät"));
    }
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->hasTap());
}

TEST_F(AudioRecorderTest, EngineThatDoesNotStartKeepsTheEmptyFile)
{
    engine->failNextStart(QStringLiteral("Gerät belegt."));
    try {
        recorder->start(true);
        FAIL() << "no exception";
    } catch (const AudioRecorderError &error) {
        EXPECT_EQ(error.kind(), AudioRecorderError::Kind::engineFailed);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Audio-Engine konnte nicht starten: Gerät belegt."));
    }
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(engine->hasTap());
    ASSERT_TRUE(recorder->filePath());
    EXPECT_TRUE(QFile::exists(*recorder->filePath()));
    EXPECT_FALSE(files.isOpen(*recorder->filePath()));
    EXPECT_EQ(recorder->duration(), 0);
}

TEST_F(AudioRecorderTest, BuffersWithoutAudioReachTheRecognizerButNotTheMeter)
{
    recorder->start(true);
    deliver(1);
    deliverPostedCalls();
    ASSERT_EQ(levels, std::vector<float>{1});

    clock.advance(1s); // any report would be due now
    const float sample = 0;
    engine->deliver(AudioBuffer(&sample, 0, mono48k));
    engine->deliver(AudioBuffer(nullptr, bufferFrames, mono48k));
    deliverPostedCalls();
    EXPECT_EQ(buffersReceived, 3);
    EXPECT_EQ(levels, std::vector<float>{1});

    // The smoothing did not move either: the next loud buffer still reads 1, a silent one 0.82.
    deliver(0);
    deliverPostedCalls();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[1], 0.82f, tolerance);
}

TEST_F(AudioRecorderTest, LevelReportsAreRateLimitedWhileTheMeterFallsPerBuffer)
{
    recorder->start(false);
    deliver(1); // t = 0: reported
    for (int i = 0; i < 11; ++i)
        deliver(0); // t = 10 … 110 ms: only t = 60 ms is more than 50 ms after the last report
    deliverPostedCalls();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], 1);
    EXPECT_NEAR(levels[1], std::pow(0.82f, 6.0f), tolerance);

    // A new recording starts its meter at 0 but keeps the report clock: the last report, at
    // t = 60 ms, is more than 50 ms old only from t = 111 ms.
    recorder->stop();
    levels.clear();
    recorder->start(false);
    deliver(0.5f); // t = 120 ms
    deliverPostedCalls();
    ASSERT_EQ(levels.size(), 1u);
}

TEST_F(AudioRecorderTest, FirstBufferOfARecordingWaitsForTheRateLimitOfTheLastOne)
{
    recorder->start(false);
    deliver(1);
    recorder->stop();
    recorder->start(false);
    deliver(1); // 10 ms after the previous report
    deliverPostedCalls();
    EXPECT_EQ(levels, (std::vector<float>{0, 1})); // the stop's 0, then the first recording's 1
}

TEST_F(AudioRecorderTest, StopWithoutRecordingReturnsTheHeldFileAndReportsNoLevel)
{
    EXPECT_FALSE(recorder->stop());
    recorder->start(true);
    const auto file = recorder->stop();
    levels.clear();
    EXPECT_EQ(recorder->stop(), file);
    EXPECT_TRUE(levels.empty());
}

TEST_F(AudioRecorderTest, DiscardDeletesAndDetachHandsOverTheFile)
{
    recorder->start(true);
    const QString discarded = *recorder->stop();
    recorder->discardRecording();
    EXPECT_FALSE(QFile::exists(discarded));
    EXPECT_FALSE(recorder->filePath());
    EXPECT_NO_THROW(recorder->discardRecording());

    recorder->start(true);
    const auto kept = recorder->stop();
    EXPECT_EQ(recorder->detachRecording(), kept);
    EXPECT_FALSE(recorder->filePath());
    recorder->discardRecording();
    EXPECT_TRUE(QFile::exists(*kept));
    EXPECT_FALSE(recorder->detachRecording());
}

// The live text beside the recording is what a run killed mid-dictation leaves for the next start;
// it goes with the recording, and a rescued recording's text travels with the rescue instead.
TEST_F(AudioRecorderTest, LiveTextLiesBesideTheRecordingUntilItIsDiscardedOrHandedOver)
{
    recorder->keepLiveText(QStringLiteral("ohne Aufnahme"));
    for (const bool handOver : {false, true}) {
        SCOPED_TRACE(handOver ? "handed over" : "discarded");
        recorder->start(true);
        const QString file = *recorder->filePath();
        const QString beside = AudioRecorder::liveTextPath(file);
        EXPECT_EQ(QFileInfo(beside).dir(), QFileInfo(file).dir());
        EXPECT_FALSE(QFile::exists(beside));
        recorder->keepLiveText(QStringLiteral("Der Betreute"));
        recorder->keepLiveText(QStringLiteral("Der Betreute wünscht"));
        QFile text(beside);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(text.readAll()), QStringLiteral("Der Betreute wünscht"));
        recorder->stop();
        if (handOver)
            recorder->detachRecording();
        else
            recorder->discardRecording();
        // Handed over, the text stays until the new owner has written it elsewhere.
        EXPECT_EQ(QFile::exists(beside), handOver);
        if (handOver) {
            QFile::remove(file);
            QFile::remove(beside);
        }
    }
}

// Another user could read each dictation while it is spoken, or plant one for the next start to
// "rescue": the folder and its files are the user's alone.
TEST_F(AudioRecorderTest, RecordingsAndTheirTextAreTheUsersAlone)
{
    const auto mode = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 0777;
    };
    const QString folder = AudioRecorder::recordingsFolder();
    // A folder of ours left with wider rights is narrowed before use.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    recorder->start(true);
    ASSERT_TRUE(recorder->filePath());
    const QString file = *recorder->filePath();
    recorder->keepLiveText(QStringLiteral("Kontostand der Betreuten"));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(QFileInfo(folder).path()), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(AudioRecorder::liveTextPath(file)), 0600u);
    EXPECT_EQ(mode(RecordingsFolder::ownerNotePath(file)), 0600u);
    EXPECT_TRUE(RecordingsFolder::ownerRuns(file));
    recorder->stop();
    recorder->discardRecording();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the owner note went with it";
}

TEST_F(AudioRecorderTest, APlantedRecordingsFolderIsRefusedAndNothingGoesThere)
{
    const QString folder = AudioRecorder::recordingsFolder();
    const QString program = QFileInfo(folder).path();
    const QString elsewhere = temporary.path() + QStringLiteral("/fremd");
    struct Case {
        const char *what;
        std::function<void()> plant;
        const char *reason;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"the folder is a link", [&] { QDir().mkpath(program); QFile::link(elsewhere, folder); },
         "ist ein Link, kein eigener Ordner."},
        {"the program's folder is a link", [&] { QFile::link(elsewhere, program); }, "ist ein Link, kein eigener Ordner."},
        {"the folder is a file",
         [&] {
             QDir().mkpath(program);
             QFile f(folder);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "ist kein Ordner."},
        {"another user's folder",
         [&] {
             QDir().mkpath(folder);
             ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
         },
         "gehört einem anderen Benutzer.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can hand a folder to someone else
        QFile::remove(folder);
        QFile::remove(program);
        QDir(program).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        LogReader::clear();
        c.plant();

        recorder->start(true);
        EXPECT_TRUE(recorder->isRecording()) << "the dictation runs, only without a file";
        EXPECT_FALSE(recorder->filePath());
        recorder->keepLiveText(QStringLiteral("Kontostand der Betreuten"));
        deliver(0.5f);
        recorder->stop();
        EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        const QStringList lines = LogReader::messages(QStringLiteral("audio"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Aufnahmeordner abgelehnt: "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.reason))) << lines[0].toStdString();
    }
    QFile::remove(folder);
    QFile::remove(program);
}

TEST_F(AudioRecorderTest, ChoosesTheMicrophoneOrReallyFallsBackToTheDefault)
{
    struct Case {
        const char *what;
        std::optional<QString> preferred;
        std::optional<QString> selectFailure;
        std::uint32_t capturing;
        const char *logLine;
    };
    const Case cases[] = {
        {"chosen and attached", QStringLiteral("webcam"), std::nullopt, webcamID, nullptr},
        {"chosen but unplugged", QStringLiteral("rode-podmic"), std::nullopt, builtinID,
         "[audio] Gewähltes Mikrofon nicht verfügbar – nutze Systemvorgabe."},
        {"chosen but refused", QStringLiteral("webcam"), QStringLiteral("Zugriff verweigert."), builtinID,
         "[audio] Mikrofon konnte nicht gesetzt werden: Zugriff verweigert. – nutze Systemvorgabe."},
        {"no choice", std::nullopt, std::nullopt, builtinID, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(DiagnosticsLog::filePath());
        // The previous dictation recorded from the headset; the engine still has it selected.
        recorder->setPreferredDeviceUID(QStringLiteral("usb-headset"));
        recorder->start(false);
        ASSERT_EQ(engine->capturingDevice(), headsetID);
        recorder->stop();

        recorder->setPreferredDeviceUID(c.preferred);
        if (c.selectFailure)
            engine->failNextSetInputDevice(*c.selectFailure);
        recorder->start(false);
        EXPECT_EQ(engine->capturingDevice(), c.capturing);
        recorder->stop();
        const QString log = LogReader::text();
        if (c.logLine)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine))) << log.toStdString();
        else
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    }
}

TEST_F(AudioRecorderTest, ReportsConfigurationChangesDuringARecording)
{
    struct Case {
        const char *what;
        std::function<void(AudioRecorderTest &)> change;
        Change report;
        bool restartTried;
        bool running;
    };
    const Case cases[] = {
        {"headset unplugged, default of the same format takes over",
         [](AudioRecorderTest &t) { t.devices.remove(headsetID); }, {Change::Kind::resumed, builtinName}, true, true},
        {"default of another rate takes over",
         [](AudioRecorderTest &t) {
             t.devices.remove(headsetID);
             t.engine->setFormat(builtinID, {44100, 1});
         },
         {Change::Kind::formatChanged, builtinName}, false, false},
        {"default with another channel count",
         [](AudioRecorderTest &t) {
             t.devices.remove(headsetID);
             t.engine->setFormat(builtinID, {48000, 2});
         },
         {Change::Kind::formatChanged, builtinName}, false, false},
        {"no input left", [](AudioRecorderTest &t) { t.devices.setDevices({}); },
         {Change::Kind::failed, QStringLiteral("Kein Eingang mehr verfügbar.")}, false, false},
        {"restart refused",
         [](AudioRecorderTest &t) {
             t.devices.remove(headsetID);
             t.engine->failNextStart(QStringLiteral("Gerät belegt."));
         },
         {Change::Kind::failed, QStringLiteral("Gerät belegt.")}, true, false},
        {"no default to name",
         [](AudioRecorderTest &t) { t.devices.setDefaultInputID(std::nullopt); },
         {Change::Kind::resumed, QStringLiteral("unbekanntes Gerät")}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        changes.clear();
        devices.setDevices({
            FakeInputDevices::input(builtinID, QStringLiteral("builtin"), builtinName),
            FakeInputDevices::input(headsetID, QStringLiteral("usb-headset"), QStringLiteral("USB-Headset")),
        });
        devices.setDefaultInputID(builtinID);
        makeRecorder(files);
        recorder->setPreferredDeviceUID(QStringLiteral("usb-headset"));
        recorder->start(true);
        const auto file = recorder->filePath();
        deliver(0.5f);
        engine->clearTranscript();

        c.change(*this);
        engine->announceConfigurationChange(true);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0], c.report);
        EXPECT_TRUE(recorder->isRecording());
        EXPECT_EQ(recorder->filePath(), file);
        EXPECT_EQ(engine->transcript().join(' ').contains(QLatin1String("start(")), c.restartTried)
            << engine->transcript().join(' ').toStdString();
        EXPECT_EQ(engine->isRunning(), c.running);
        if (c.running) {
            // Recording goes on into the same file.
            deliver(0.5f);
            EXPECT_EQ(files.framesWritten(*file), 2 * bufferFrames);
        }
    }
}

TEST_F(AudioRecorderTest, ConfigurationChangeAfterStopReportsNothing)
{
    recorder->start(false);
    recorder->stop();
    devices.setDevices({});
    engine->announceConfigurationChange(false);
    EXPECT_TRUE(changes.empty());
}

TEST_F(AudioRecorderTest, DurationRunsOnlyDuringARecording)
{
    EXPECT_EQ(recorder->duration(), 0);
    recorder->start(false);
    EXPECT_EQ(recorder->startedAt(), clock.now());
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(recorder->duration(), 1.5);
    recorder->stop();
    EXPECT_EQ(recorder->duration(), 0);
    EXPECT_FALSE(recorder->startedAt());
}

TEST_F(AudioRecorderTest, CaptureThreadFeedsTheRecognizerThereAndTheMeterOnTheMainThread)
{
    std::thread::id recognizerThread;
    bool levelOnMainThread = false;
    recorder->setOnBuffer([&](const AudioBuffer &) { recognizerThread = std::this_thread::get_id(); });
    QObject::connect(recorder.get(), &AudioRecorder::levelMeasured, [&](float level) {
        if (level > 0)
            levelOnMainThread = MainThread::isMainThread();
    });
    recorder->start(false);
    std::thread capture([this] {
        const auto samples = FakeAudioEngine::constant(1, bufferFrames, mono48k);
        engine->deliver(AudioBuffer(samples.data(), bufferFrames, mono48k));
    });
    const auto captureID = capture.get_id();
    capture.join();
    EXPECT_EQ(recognizerThread, captureID);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return levelOnMainThread; }));
}

TEST_F(AudioRecorderTest, WritesTheBuffersUnchangedIntoARealCafFile)
{
    AudioFilesSndfile real;
    makeRecorder(real);
    constexpr AudioFormat stereo{44100, 2};
    engine->setFormat(builtinID, stereo);
    recorder->start(true);
    const auto samples = FakeAudioEngine::sine(440, 0.25f, 3 * 2048, stereo);
    EXPECT_EQ(engine->feed(samples), 3);
    const QString path = *recorder->stop();

    const auto contents = real.read(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->format, stereo);
    EXPECT_EQ(contents->samples, samples);
}

// The folder is checked once and then used as opened: a folder swapped for a link to somewhere
// else while the dictation runs redirects none of its files.
TEST_F(AudioRecorderTest, AFolderSwappedAfterTheCheckRedirectsNoFile)
{
    const QString folder = AudioRecorder::recordingsFolder();
    const QString elsewhere = temporary.path() + QStringLiteral("/fremd");
    const QString movedAway = temporary.path() + QStringLiteral("/weggeschoben");
    QDir().mkpath(elsewhere);
    recorder->start(true);
    ASSERT_TRUE(recorder->filePath());
    const QString name = QFileInfo(*recorder->filePath()).fileName();
    ASSERT_TRUE(QDir().rename(folder, movedAway));
    ASSERT_TRUE(QFile::link(elsewhere, folder));

    recorder->keepLiveText(QStringLiteral("Kontostand der Betreuten"));
    recorder->keepLiveText(QStringLiteral("Kontostand der Betreuten, Girokonto"));
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QFile kept(movedAway + QLatin1Char('/') + QFileInfo(AudioRecorder::liveTextPath(name)).fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), QStringLiteral("Kontostand der Betreuten, Girokonto"));
    recorder->stop();
    recorder->discardRecording();
    EXPECT_TRUE(QDir(movedAway).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "removed where they were made";
    QFile::remove(folder);
}

// On a full disk the live text on disk stays the last one written whole: never an empty or cut one.
TEST_F(AudioRecorderTest, AFullDiskNeverReplacesTheLiveTextByAWorseOne)
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(disk.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", previousState); });

    recorder->start(true);
    ASSERT_TRUE(recorder->filePath());
    const QString live = AudioRecorder::liveTextPath(*recorder->filePath());
    const auto liveText = [&] {
        QFile file(live);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(fehlt)");
    };
    recorder->keepLiveText(QStringLiteral("Der Betreute wünscht"));
    disk.fill();
    LogReader::clear();
    recorder->keepLiveText(QStringLiteral("Der Betreute wünscht ") + QString(8'000, QLatin1Char('a')));
    EXPECT_EQ(liveText(), QStringLiteral("Der Betreute wünscht"));
    recorder->keepLiveText(QStringLiteral("Der Betreute wünscht ") + QString(9'000, QLatin1Char('b')));
    EXPECT_EQ(liveText(), QStringLiteral("Der Betreute wünscht"));
    const QStringList lines = LogReader::messages(QStringLiteral("audio"));
    ASSERT_EQ(lines.size(), 1) << "said once";
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Live-Text nicht gesichert: "))) << lines[0].toStdString();

    disk.release();
    recorder->keepLiveText(QString());
    EXPECT_EQ(liveText(), QStringLiteral("Der Betreute wünscht")) << "an empty text says less";
    recorder->keepLiveText(QStringLiteral("Der Betreute wünscht eine Betreuerin"));
    EXPECT_EQ(liveText(), QStringLiteral("Der Betreute wünscht eine Betreuerin"));
    EXPECT_EQ(QDir(QFileInfo(live).path()).entryList({QStringLiteral("*.neu")}, QDir::Files | QDir::Hidden).size(), 0);
    recorder->stop();
    recorder->discardRecording();
}

// The recorder, the device list and the level monitor on the real sound server of the desktop
// harness, fed through its virtual microphone with a human recording.

#include "audio/AudioDevices.h"
#include "audio/AudioRecorder.h"
#include "audio/InputLevelMonitor.h"
#include "platform/core/Clock.h"
#include "platform/linux/audio/AudioEngineQt.h"
#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/audio/InputDevicesQt.h"

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace std::chrono_literals;

namespace {

const QString speech = DesktopHarness::testRecording();
constexpr double recordedSeconds = 2.0;
constexpr std::uint32_t tapBufferFrames = 2048;
// Speech in the recording peaks around 0.57 on the meter; its lead-in reads 0.
constexpr float speechLevelRise = 0.3f;

#define REQUIRE_MICROPHONE()                                                                         \
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::microphone, DesktopNeeds::Need::testRecording})) \
        GTEST_SKIP() << *why

QString microphoneUID()
{
    return QString::fromUtf8(DesktopHarness::microphoneId());
}

class AudioCaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MICROPHONE();
        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return AudioDevices(*devices).deviceID(microphoneUID()).has_value(); }))
            << "the virtual microphone is not listed";
    }

    std::unique_ptr<InputDevices> devices = std::make_unique<InputDevicesQt>();
};

} // namespace

TEST_F(AudioCaptureDesktopTest, ListsTheVirtualMicrophoneAsTheDefaultInput)
{
    const auto inputs = AudioDevices(*devices).inputs();
    const auto mic = std::find_if(inputs.begin(), inputs.end(),
                                  [](const AudioInputDevice &d) { return d.uid == microphoneUID(); });
    ASSERT_NE(mic, inputs.end());
    EXPECT_EQ(mic->name, QStringLiteral("Testmikrofon"));
    EXPECT_NE(mic->deviceID, 0u);
    EXPECT_EQ(AudioDevices(*devices).systemDefaultInput(), *mic);
}

TEST_F(AudioCaptureDesktopTest, RecordsSpeechIntoACafFileWhileTheLevelRises)
{
    AudioFilesSndfile files;
    AudioRecorder recorder(*devices, std::make_unique<AudioEngineQt>(), files, Clock::system());
    std::atomic<std::uint64_t> framesCaptured = 0;
    std::atomic<double> sampleRate = 0;
    recorder.setOnBuffer([&](const AudioBuffer &buffer) {
        sampleRate = buffer.sampleRate();
        framesCaptured += buffer.frameLength();
    });
    std::vector<float> levels;
    QObject::connect(&recorder, &AudioRecorder::levelMeasured, [&](float level) { levels.push_back(level); });
    recorder.setPreferredDeviceUID(microphoneUID());

    recorder.start(true);
    auto player = DesktopHarness::playIntoMicrophone(speech);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return sampleRate > 0 && framesCaptured >= recordedSeconds * sampleRate; }, 15s))
        << framesCaptured << " frames captured";
    const auto path = recorder.stop();
    const std::size_t levelsAtStop = levels.size();
    player->waitForFinished(10000);
    // The level reports still queued when the recording stopped are handled.
    ASSERT_TRUE(TestSupport::waitForPostedEvents());

    ASSERT_TRUE(path);
    const auto contents = files.read(*path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->format.sampleRate, sampleRate.load());
    // Exactly what reached the recognizer: at least two seconds, less than one buffer more.
    EXPECT_EQ(contents->frames(), framesCaptured.load());
    EXPECT_GE(contents->duration(), recordedSeconds);
    EXPECT_LT(contents->duration(), recordedSeconds + double(tapBufferFrames) / contents->format.sampleRate + 0.1);

    double sum = 0;
    float peak = 0;
    for (std::size_t frame = 0; frame < contents->frames(); ++frame) {
        const float s = contents->samples[frame * contents->format.channelCount];
        sum += double(s) * s;
        peak = std::max(peak, std::abs(s));
    }
    const double rms = std::sqrt(sum / double(std::max<std::size_t>(contents->frames(), 1)));
    EXPECT_GT(rms, 0.005) << "the recording is silent";
    EXPECT_GT(peak, 0.1f);

    ASSERT_GE(levelsAtStop, 3u);
    EXPECT_EQ(levels[levelsAtStop - 1], 0); // from stop, directly; queued reports may follow it
    const float highest = *std::max_element(levels.begin(), levels.end());
    EXPECT_GT(highest, levels.front() + speechLevelRise) << "first " << levels.front() << ", highest " << highest;

    recorder.discardRecording();
    EXPECT_FALSE(QFile::exists(*path));
}

TEST_F(AudioCaptureDesktopTest, UnpluggingTheChosenMicrophoneDuringARecordingIsReported)
{
    using Change = AudioRecorder::ConfigurationChange;
    struct Case {
        const char *what;
        int rate;
        Change::Kind kind;
    };
    // The harness microphone, the default that takes over, delivers 16 kHz mono.
    const Case cases[] = {
        {"same format", 16000, Change::Kind::resumed},
        {"other rate", 48000, Change::Kind::formatChanged},
    };
    const QString extraSource = QStringLiteral("quillmar_extra_mic");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto module = DesktopHarness::run(
            QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
             QStringLiteral("source_name=") + extraSource, QStringLiteral("rate=%1").arg(c.rate)});
        if (!module)
            GTEST_SKIP() << "pactl cannot add a second input";
        const QString moduleIndex = module->trimmed();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return AudioDevices(*devices).deviceID(extraSource).has_value(); }));

        AudioFilesSndfile files;
        AudioRecorder recorder(*devices, std::make_unique<AudioEngineQt>(), files, Clock::system());
        std::atomic<std::uint64_t> frames = 0;
        std::atomic<double> rate = 0;
        std::atomic<float> loudest = 0;
        recorder.setOnBuffer([&](const AudioBuffer &buffer) {
            frames += buffer.frameLength();
            rate = buffer.sampleRate();
            for (std::uint32_t i = 0; i < buffer.frameLength(); ++i)
                loudest = std::max(loudest.load(), std::abs(buffer.sample(i, 0)));
        });
        std::vector<Change> changes;
        QObject::connect(&recorder, &AudioRecorder::configurationChangeReported,
                         [&](const Change &change) { changes.push_back(change); });
        recorder.setPreferredDeviceUID(extraSource);
        recorder.start(false);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return frames > 0; })) << "the extra input delivers nothing";
        EXPECT_EQ(rate.load(), c.rate);

        DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), moduleIndex});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !changes.empty(); }, 10s)) << "no configuration change";
        EXPECT_EQ(changes.front(), (Change{c.kind, QStringLiteral("Testmikrofon")}));
        EXPECT_TRUE(recorder.isRecording());

        if (c.kind == Change::Kind::resumed) {
            // Recording goes on from the default input: speech played into it arrives.
            const std::uint64_t before = frames;
            loudest = 0;
            auto player = DesktopHarness::playIntoMicrophone(speech);
            EXPECT_TRUE(TestSupport::waitUntil([&] { return frames > before + 16000 && loudest > 0.1f; }, 10s))
                << "after the change: " << (frames - before) << " frames, loudest " << loudest;
            EXPECT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, 10s));
        }
        recorder.stop();
    }
}

TEST_F(AudioCaptureDesktopTest, MonitorShowsTheSpeechOnTheChosenMicrophone)
{
    InputLevelMonitor monitor(*devices, std::make_unique<AudioEngineQt>());
    float highest = 0;
    auto subscription = monitor.level.subscribe([&](float level) { highest = std::max(highest, level); });
    monitor.start(microphoneUID());
    ASSERT_TRUE(monitor.isRunning()) << monitor.failure().value_or(QString()).toStdString();
    auto player = DesktopHarness::playIntoMicrophone(speech);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return highest > speechLevelRise; }, 10s)) << highest;
    // Keep reading until the whole file has been played: an unread microphone stalls the player.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, 10s));
    monitor.stop();
    EXPECT_EQ(monitor.level(), 0);
}

#include "audio/InputLevelMonitor.h"

#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeInputDevices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t builtinID = 1;
constexpr std::uint32_t headsetID = 2;
constexpr std::uint32_t frames = 2048;
constexpr float tolerance = 1e-4f;

void deliverPostedCalls()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class InputLevelMonitorTest : public ::testing::Test {
protected:
    InputLevelMonitorTest()
    {
        devices.setDevices({
            FakeInputDevices::input(builtinID, QStringLiteral("builtin"), QStringLiteral("Eingebautes Mikrofon")),
            FakeInputDevices::input(headsetID, QStringLiteral("usb-headset"), QStringLiteral("USB-Headset")),
        });
        devices.setDefaultInputID(builtinID);
        auto fake = std::make_unique<FakeAudioEngine>(devices);
        engine = fake.get();
        monitor = std::make_unique<InputLevelMonitor>(devices, std::move(fake));
        levelSubscription = monitor->level.subscribeToChanges([this](float level) { levels.push_back(level); });
    }

    void deliver(float value)
    {
        const auto samples = FakeAudioEngine::constant(value, frames, engine->tapFormat());
        engine->deliver(AudioBuffer(samples.data(), frames, engine->tapFormat()));
        deliverPostedCalls();
    }

    FakeInputDevices devices;
    FakeAudioEngine *engine = nullptr;
    std::unique_ptr<InputLevelMonitor> monitor;
    std::vector<float> levels;
    Subscription levelSubscription;
};

} // namespace

TEST_F(InputLevelMonitorTest, ShowsEveryBufferRisingAtOnceAndFallingSlowly)
{
    monitor->start(std::nullopt);
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_FALSE(monitor->failure());
    EXPECT_EQ(engine->transcript(),
              (QStringList{"reset", "setInputDevice(default)", "installTap(2048, 48000 Hz, 1 ch)", "start(1)"}));

    deliver(0);
    EXPECT_EQ(monitor->level(), 0);
    deliver(1);
    EXPECT_EQ(monitor->level(), 1);
    for (int step = 1; step <= 3; ++step) {
        deliver(0);
        EXPECT_NEAR(monitor->level(), std::pow(0.82f, float(step)), tolerance);
    }
    EXPECT_EQ(levels.size(), 5u); // no rate limit: one update per buffer

    const float sample = 1;
    engine->deliver(AudioBuffer(&sample, 0, FakeAudioEngine::defaultFormat));
    engine->deliver(AudioBuffer(nullptr, frames, FakeAudioEngine::defaultFormat));
    deliverPostedCalls();
    EXPECT_EQ(levels.size(), 5u);
}

TEST_F(InputLevelMonitorTest, MonitorsTheChosenDeviceOrTheDefault)
{
    struct Case {
        const char *what;
        std::optional<QString> uid;
        bool selectionRefused;
        std::uint32_t capturing;
    };
    const Case cases[] = {
        {"chosen", QStringLiteral("usb-headset"), false, headsetID},
        {"unplugged", QStringLiteral("rode-podmic"), false, builtinID},
        {"refused", QStringLiteral("usb-headset"), true, builtinID},
        {"system default after an earlier choice", std::nullopt, false, builtinID},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        monitor->start(QStringLiteral("usb-headset"));
        ASSERT_EQ(engine->capturingDevice(), headsetID);
        if (c.selectionRefused)
            engine->failNextSetInputDevice(QStringLiteral("Zugriff verweigert."));
        monitor->start(c.uid);
        EXPECT_TRUE(monitor->isRunning());
        EXPECT_FALSE(monitor->failure());
        EXPECT_EQ(engine->capturingDevice(), c.capturing);
    }
}

TEST_F(InputLevelMonitorTest, RestartResetsTheLevelFirst)
{
    monitor->start(std::nullopt);
    deliver(1);
    levels.clear();
    monitor->start(QStringLiteral("usb-headset"));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), 0);
    deliver(0);
    EXPECT_EQ(monitor->level(), 0); // the smoothing starts afresh too
}

TEST_F(InputLevelMonitorTest, FailuresAreShownAndClearedByTheNextStart)
{
    devices.setDevices({});
    monitor->start(std::nullopt);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->failure(), QStringLiteral("Kein Eingang verfügbar."));
    EXPECT_FALSE(engine->hasTap());

    devices.add(FakeInputDevices::input(builtinID, QStringLiteral("builtin"), QStringLiteral("Eingebautes Mikrofon")));
    engine->failNextStart(QStringLiteral("Gerät belegt."));
    monitor->start(std::nullopt);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->failure(), QStringLiteral("Gerät belegt."));
    EXPECT_FALSE(engine->hasTap());

    monitor->start(std::nullopt);
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_FALSE(monitor->failure());
}

TEST_F(InputLevelMonitorTest, StopOfAMonitorThatNeverRanChangesNothing)
{
    devices.setDevices({});
    monitor->start(std::nullopt);
    int announcements = 0;
    auto willChange = monitor->changed.subscribe([&] { ++announcements; });
    engine->clearTranscript();
    monitor->stop();
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(monitor->failure(), QStringLiteral("Kein Eingang verfügbar."));
    EXPECT_TRUE(engine->transcript().isEmpty());
}

TEST_F(InputLevelMonitorTest, StopEndsTheTapAndZeroesTheBar)
{
    monitor->start(std::nullopt);
    deliver(1);
    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->level(), 0);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->hasTap());
}

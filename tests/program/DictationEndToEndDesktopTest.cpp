// One dictation through the real Linux backends on a private desktop: the virtual microphone plays
// a spoken English recording while the hotkey is held (or the menu toggles the recording), and the
// recognised, cleaned-up text arrives in the target program's focused field, with a history entry
// and the timing line in the log.

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/DictationHistory.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "platform/core/Folders.h"
#include "platform/core/SettingsDomain.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "platform/services/Accessibility.h"
#include "platform/services/KeyEventTap.h"
#include "program/LinuxServices.h"
#include "system/CorrectionSuggestion.h"
#include "system/PermissionsManager.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "support/XTestKeys.h"

#include "speech/WhisperTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
using namespace std::chrono_literals;

namespace {

const QString kSpeech = DesktopHarness::testRecording();

class RecordingWindows final : public WindowCoordinating {
public:
    void showOverlay() override { calls << QStringLiteral("showOverlay"); }
    void hideOverlay() override { calls << QStringLiteral("hideOverlay"); }
    void showOnboarding() override { calls << QStringLiteral("showOnboarding"); }
    void showCorrectionSuggestion(const CorrectionSuggestion &) override { calls << QStringLiteral("suggestion"); }
    void showEnhancementFailureNotice(const QString &reason) override
    {
        calls << QStringLiteral("enhancementFailure: ") + reason;
    }
    QStringList calls;
};

// How the recording is started and ended.
enum class Trigger { hotkey, toggle };

void PrintTo(Trigger trigger, std::ostream *os)
{
    *os << (trigger == Trigger::hotkey ? "held hotkey" : "menu toggle");
}

std::string triggerName(const ::testing::TestParamInfo<Trigger> &info)
{
    return info.param == Trigger::hotkey ? "HeldHotkey" : "MenuToggle";
}

class DictationEndToEndDesktopTest : public ::testing::TestWithParam<Trigger> {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::microphone, DesktopNeeds::Need::testRecording,
                                                 DesktopNeeds::Need::englishRecognizer}))
            GTEST_SKIP() << *why;
        if (!keys.isOpen())
            GTEST_SKIP() << "no X display for XTest";
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session for the accessibility bus";

        services = std::make_unique<LinuxServices>();
        if (!services->accessibility().isAvailable())
            GTEST_SKIP() << "the AT-SPI bus is not reachable";
        if (!services->keyTap().isAvailable())
            GTEST_SKIP() << "the X server lacks XInput 2.2 for the key event tap";

        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        LogReader::clear();
        // The history lives in the program folder, which the tests of one run share.
        services->history().deleteAll();

        settings.language = DictationLanguage::english;
        settings.engine = TranscriptionEngine::pocketSphinx;
        settings.cleanupMode = CleanupMode::rules;
        settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl,
                                       ComboHotkey::altSpace};
        settings.inputDeviceUID = QString::fromUtf8(DesktopHarness::microphoneId());
        settings.historyEnabled = true;
        // The watcher would keep reading the target's field after the test.
        settings.learnFromCorrections = false;

        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.focus(QStringLiteral("text")));

        controller = std::make_unique<DictationController>(settings, windows, statistics,
                                                           services->dictationServices());
    }

    void TearDown() override
    {
        if (controller)
            controller->shutdown();
        controller.reset();
        // The hotkey must never be left held for the next test.
        keys.up(QStringLiteral("Control_R"));
    }

    void startRecording()
    {
        if (GetParam() == Trigger::hotkey)
            ASSERT_TRUE(keys.down(QStringLiteral("Control_R")));
        else
            controller->toggleDictation();
    }

    // Starts the controller and a recording, and waits until it runs.
    void startAndRecord()
    {
        controller->start();
        ASSERT_FALSE(controller->hotkeyBlocked()) << "the hotkey tap did not start";
        startRecording();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return controller->phase().kind() != DictationPhase::Kind::idle; }, 5s));
        ASSERT_EQ(controller->phase(), DictationPhase::recording()) << controller->phase().statusText().toStdString();
    }

    void endRecording()
    {
        if (GetParam() == Trigger::hotkey)
            ASSERT_TRUE(keys.up(QStringLiteral("Control_R")));
        else
            controller->toggleDictation();
    }

    XTestKeys keys;
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    RecordingWindows windows;
    DesktopTarget target;
    // Services before the controller: they must outlive it.
    std::unique_ptr<LinuxServices> services;
    std::unique_ptr<DictationController> controller;
};

TEST_P(DictationEndToEndDesktopTest, SpokenSentenceArrivesInTheFocusedFieldWithHistoryAndTiming)
{
    ASSERT_NO_FATAL_FAILURE(startAndRecord());

    // Played only once the recording runs: the microphone hands earlier audio to the next recording.
    auto player = DesktopHarness::playIntoMicrophone(kSpeech);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, 30s));
    ASSERT_EQ(player->exitCode(), 0);
    // A short pause after the words, as a speaker leaves before letting go of the key.
    auto silence = DesktopHarness::playIntoMicrophone(QStringLiteral("0.6"), {QStringLiteral("--silence")});
    silence->waitForFinished(10000);
    endRecording();

    const auto arrived = [&] {
        return target.lastChange(QStringLiteral("text")).contains(QStringLiteral("forward ten meters"),
                                                                   Qt::CaseInsensitive);
    };
    ASSERT_TRUE(TestSupport::waitUntil(arrived, 40s))
        << "field: " << target.lastChange(QStringLiteral("text")).toStdString()
        << "\nphase: " << controller->phase().statusText().toStdString()
        << "\nlog:\n" << LogReader::text().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return controller->phase().kind() == DictationPhase::Kind::idle; }, 10s));

    const QString field = *target.value(QStringLiteral("text"));
    RecordProperty("inserted", field.toStdString());
    EXPECT_TRUE(field.contains(QStringLiteral("forward ten meters"), Qt::CaseInsensitive)) << field.toStdString();
    EXPECT_EQ(controller->lastInsertedText(), field) << "the field holds exactly the delivered text";
    // The rule-based clean-up begins the sentence with a capital and closes it.
    EXPECT_TRUE(field.front().isUpper()) << field.toStdString();
    EXPECT_TRUE(field.endsWith(QLatin1Char('.'))) << field.toStdString();

    const QList<DictationEntry> entries = controller->history().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().text, field);
    EXPECT_EQ(statistics.dictationCount(), 1);

    const QStringList timing = LogReader::messages(QStringLiteral("timing"));
    ASSERT_EQ(timing.size(), 1) << LogReader::text().toStdString();
    EXPECT_TRUE(timing.front().startsWith(QStringLiteral("Erkennung "))) << timing.front().toStdString();
    EXPECT_TRUE(timing.front().contains(QStringLiteral("(Regelbasiert)"))) << timing.front().toStdString();

    // The hotkey's cross-check runs beside the tap and sees the modifier go down and up.
    const QStringList monitor = LogReader::messages(QStringLiteral("monitor"));
    if (GetParam() == Trigger::hotkey) {
        // Named as X names it: the key, its keycode on this server, the XInput2 modifier state.
        const QString held = QStringLiteral("flagsChanged Taste=Control_R (X-Keycode %1) XInput2-Zustand=0x42000")
                                 .arg(keys.keycode(QStringLiteral("Control_R")));
        EXPECT_TRUE(monitor.contains(held))
            << monitor.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(LogReader::messages(QStringLiteral("hotkey")).contains(QStringLiteral("XInput2-Gegenprobe aktiv")));

    EXPECT_TRUE(windows.calls.contains(QStringLiteral("showOverlay")));
    // The overlay goes a moment after the delivery.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windows.calls.last() == QStringLiteral("hideOverlay"); }))
        << windows.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(windows.calls.contains(QStringLiteral("showOnboarding")));
}

TEST_P(DictationEndToEndDesktopTest, WithWhisperChosenTheOverlayShowsVolatileTextAndATextArrives)
{
    // A generated model (random weights) where a user puts a downloaded one: its words mean
    // nothing, but every step from the microphone to the field is the real one.
    const QString models = Folders::programFolder() + QStringLiteral("/models/whisper");
    QDir(models).removeRecursively();
    ASSERT_TRUE(WhisperTest::makeModel(models + QStringLiteral("/ggml-tiny.bin")));
    settings.language = DictationLanguage::german;
    settings.engine = TranscriptionEngine::speechAnalyzer;
    ASSERT_NO_FATAL_FAILURE(startAndRecord());
    auto player = DesktopHarness::playIntoMicrophone(kSpeech);
    // The live text of the overlay comes from the volatile results while the words still play.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->livePartialText().isEmpty(); }, 30s))
        << LogReader::text().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, 30s));
    auto silence = DesktopHarness::playIntoMicrophone(QStringLiteral("0.6"), {QStringLiteral("--silence")});
    silence->waitForFinished(10000);
    endRecording();

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !target.lastChange(QStringLiteral("text")).isEmpty(); }, 60s))
        << "phase: " << controller->phase().statusText().toStdString() << "\nlog:\n" << LogReader::text().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return controller->phase().kind() == DictationPhase::Kind::idle; }, 10s));
    EXPECT_EQ(controller->lastInsertedText(), *target.value(QStringLiteral("text")));
    const QStringList speech = LogReader::messages(QStringLiteral("speech"));
    EXPECT_FALSE(speech.contains(QStringLiteral("Whisper nicht verfügbar – nutze PocketSphinx.")));
    EXPECT_FALSE(speech.filter(QStringLiteral("Whisper: Äußerung 1 ")).isEmpty()) << speech.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("showOverlay")));
    controller->shutdown();
    controller.reset();
    QDir(models).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Triggers, DictationEndToEndDesktopTest, ::testing::Values(Trigger::hotkey, Trigger::toggle),
                         triggerName);

// The start and stop sounds reach the speakers: the sink's monitor is recorded around a dictation.
class DictationSoundsDesktopTest : public DictationEndToEndDesktopTest {};

TEST_P(DictationSoundsDesktopTest, StartAndStopSoundsAreHeardOnTheSpeakers)
{
    if (DesktopHarness::speakerSink().isEmpty())
        GTEST_SKIP() << "the harness has no speaker sink (PulseAudio missing)";
    // Far above the null sink's silence, far below the sounds' own peaks at the program's volume.
    constexpr int audible = 2000;
    settings.playStartSound = true;
    settings.playStopSound = true;
    controller->start();

    auto heard = std::make_unique<DesktopHarness::SpeakerRecording>();
    ASSERT_TRUE(heard->isRunning()) << "parec did not start";
    startRecording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return heard->peak() > audible; }, 10s))
        << "no start sound on the speakers; loudest sample " << heard->peak() << " in "
        << heard->samples().size() / 2 << " samples\nlog:\n" << LogReader::text().toStdString();
    heard.reset();

    auto player = DesktopHarness::playIntoMicrophone(kSpeech);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, 30s));
    heard = std::make_unique<DesktopHarness::SpeakerRecording>();
    endRecording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->phase().kind() == DictationPhase::Kind::idle; }, 40s));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return heard->peak() > audible; }, 10s))
        << "no stop sound on the speakers; loudest sample " << heard->peak() << "\nlog:\n"
        << LogReader::text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sounds, DictationSoundsDesktopTest, ::testing::Values(Trigger::hotkey), triggerName);

} // namespace

#include "system/HotkeyManager.h"

#include "PermissionsFixture.h"
#include "platform/fakes/FakeKeyEventTap.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Key codes and flags as the tap reports them (HotkeyConfig.h).
constexpr std::int64_t altGrKey = 61;
constexpr std::uint64_t altGrFlags = ModifierBits::altGr | ModifierBits::alt;
constexpr std::int64_t leftAltKey = 58;
constexpr std::uint64_t leftAltFlags = ModifierBits::leftAlt | ModifierBits::alt;
constexpr std::int64_t rightControlKey = 62;
constexpr std::uint64_t rightControlFlags = ModifierBits::rightControl | ModifierBits::control;
constexpr std::int64_t spaceKey = 49;
constexpr std::int64_t qKey = 12;

const HotkeyConfig altSpace{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::altSpace};

class HotkeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override { LogReader::clear(); }

    std::unique_ptr<HotkeyManager> make(HotkeyConfig config = HotkeyConfig::defaultConfig())
    {
        auto manager = std::make_unique<HotkeyManager>(config, tap, permissions.manager(), &monitor);
        QObject::connect(manager.get(), &HotkeyManager::pressed, [this] { calls << QStringLiteral("press"); });
        QObject::connect(manager.get(), &HotkeyManager::released, [this] { calls << QStringLiteral("release"); });
        QObject::connect(manager.get(), &HotkeyManager::holdInterrupted, [this] { calls << QStringLiteral("interrupted"); });
        return manager;
    }

    // The callbacks arrive in a later turn of the main loop; this lets that turn run.
    QStringList settledCalls()
    {
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
        return calls;
    }

    QStringList hotkeyNotes() const
    {
        QStringList out;
        for (const QString &line : LogReader::messages(QStringLiteral("hotkey"))) {
            if (line.startsWith(QStringLiteral("Hotkey ")))
                out << line;
        }
        return out;
    }

    PermissionsFixture permissions;
    FakeKeyEventTap tap;
    FakeKeyEventTap monitor;
    QStringList calls;
};

TEST_F(HotkeyManagerTest, HeldModifierReportsEdgesOnlyAndNeverInsideTheTap)
{
    auto manager = make();
    ASSERT_TRUE(QCoro::waitFor(manager->start()));

    tap.press(altGrKey, altGrFlags);
    EXPECT_TRUE(calls.isEmpty()) << "the press must not be reported inside the tap's delivery";
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

    // The other Option key shares the generic bit but not the side bit.
    tap.press(leftAltKey, leftAltFlags);
    tap.release(leftAltKey);
    tap.deliver({KeyEvent::Type::flagsChanged, altGrKey, altGrFlags}); // no new edge
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

    tap.release(altGrKey);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
    EXPECT_EQ(hotkeyNotes(), (QStringList{QStringLiteral("Hotkey GEDRÜCKT"), QStringLiteral("Hotkey LOSGELASSEN")}));
    EXPECT_EQ(manager->observedEventCount(), 5);

    const QStringList traces = LogReader::messages(QStringLiteral("tap"));
    ASSERT_GE(traces.size(), 2);
    EXPECT_EQ(traces[0], QStringLiteral("flagsChanged Taste=ISO_Level3_Shift XInput2-Zustand=0x80040 erwarte Taste=ISO_Level3_Shift maske=0x40 → TREFFER down"));
    EXPECT_EQ(traces[1], QStringLiteral("flagsChanged Taste=Alt_L XInput2-Zustand=0x80060 erwarte Taste=ISO_Level3_Shift maske=0x40 → ignoriert"));
    EXPECT_EQ(traces.last(), QStringLiteral("flagsChanged Taste=ISO_Level3_Shift XInput2-Zustand=0x0 erwarte Taste=ISO_Level3_Shift maske=0x40 → TREFFER up"));
}

TEST_F(HotkeyManagerTest, CombinationNeedsItsModifiersOnlyOnKeyDown)
{
    auto manager = make(altSpace);
    ASSERT_TRUE(QCoro::waitFor(manager->start()));

    tap.press(spaceKey);
    tap.release(spaceKey);
    EXPECT_TRUE(settledCalls().isEmpty());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("tap")).contains(QStringLiteral("Modifier passen nicht – ignoriert.")));

    // Option (and Shift, which is allowed) with Space, held with auto-repeat.
    tap.press(leftAltKey, leftAltFlags);
    tap.press(56, ModifierBits::shift | 0x2);
    tap.press(spaceKey);
    for (int i = 0; i < 5; ++i)
        tap.deliver({KeyEvent::Type::keyDown, spaceKey, tap.currentState().flags});
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

    // Letting go of the modifiers first keeps the press; letting go of Space ends it.
    tap.release(leftAltKey);
    tap.release(56);
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});
    tap.release(spaceKey);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
    EXPECT_TRUE(LogReader::messages(QStringLiteral("tap")).contains(QStringLiteral("keyDown Taste=space XInput2-Zustand=0xa0022")));
}

TEST_F(HotkeyManagerTest, UpdateReleasesAHeldHotkeyOnceAndIgnoresAnEqualConfiguration)
{
    auto manager = make();
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    manager->update(HotkeyConfig::defaultConfig());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("hotkey")).filter(QStringLiteral("Hotkey geändert")).isEmpty());

    tap.press(altGrKey, altGrFlags);
    manager->update(altSpace);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
    EXPECT_EQ(hotkeyNotes(), (QStringList{QStringLiteral("Hotkey GEDRÜCKT"),
                                          QStringLiteral("Hotkey geändert: AltGr (rechte Alt-Taste) halten → Alt + Leertaste halten")}));

    // The new configuration judges the next events: the modifier alone does nothing now.
    tap.release(altGrKey);
    tap.press(altGrKey, altGrFlags);
    EXPECT_EQ(settledCalls().size(), 2);
}

TEST_F(HotkeyManagerTest, StopIsSilentAndARestartBeginsAfresh)
{
    auto manager = make();
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    tap.press(altGrKey, altGrFlags);
    monitor.press(altGrKey, altGrFlags);
    manager->stop();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_FALSE(tap.exists());
    EXPECT_FALSE(monitor.exists());
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")}) << "stop() must not report a release";
    tap.release(altGrKey);

    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    EXPECT_FALSE(manager->isHotkeyDown());
    EXPECT_EQ(manager->observedEventCount(), 0);
    monitor.release(altGrKey);
    EXPECT_EQ(manager->monitorEventCount(), 2) << "the monitor's counter is never reset";
    EXPECT_EQ(LogReader::messages(QStringLiteral("monitor")).last(), QStringLiteral("flagsChanged Taste=ISO_Level3_Shift XInput2-Zustand=0x0"));
}

TEST_F(HotkeyManagerTest, StartLogsAndFailsWithoutTrustOrTap)
{
    {
        permissions.setTrusted(false);
        auto manager = make();
        EXPECT_FALSE(QCoro::waitFor(manager->start()));
        EXPECT_FALSE(tap.exists());
        EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey")),
                  (QStringList{QStringLiteral("start() – AT-SPI aktiv=false, Hotkey=AltGr (rechte Alt-Taste) halten"),
                               QStringLiteral("Abbruch: keine Bedienungshilfen-Berechtigung.")}));
    }
    {
        LogReader::clear();
        permissions.setTrusted(true);
        tap.setStartFails(true);
        auto manager = make();
        EXPECT_FALSE(QCoro::waitFor(manager->start()));
        EXPECT_FALSE(manager->isRunning());
        EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey")).last(),
                  QStringLiteral("XInput2-Tap ließ sich nicht anlegen – Tap nicht angelegt."));
    }
    {
        LogReader::clear();
        tap.setStartFails(false);
        monitor.setStartFails(true);
        auto manager = make();
        EXPECT_TRUE(QCoro::waitFor(manager->start()));
        EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey")).mid(1),
                  (QStringList{QStringLiteral("Tap aktiv=true, Maske=0x1c00"), QStringLiteral("XInput2-Gegenprobe NICHT aktiv")}));
    }
}

TEST_F(HotkeyManagerTest, SecureInputIsOnlyAWarning)
{
    permissions.permissions.secureInput = true;
    permissions.permissions.secureInputPid = 77;
    auto manager = make();
    EXPECT_TRUE(QCoro::waitFor(manager->start())) << "the tap is created anyway";
    EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey"))[1],
              QStringLiteral("WARNUNG: Tastatur-Grab ist aktiv (durch PID 77) – der XInput2-Tap bekommt keine Tastenereignisse."));
    EXPECT_EQ(manager->diagnosticsSummary().split(QStringLiteral("\n  "))[7],
              QStringLiteral("Tastatur-Grab: true (durch PID 77, PID 77)"));

    LogReader::clear();
    permissions.permissions.secureInputPid.reset();
    EXPECT_TRUE(QCoro::waitFor(manager->start()));
    EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey"))[1],
              QStringLiteral("WARNUNG: Tastatur-Grab ist aktiv – der XInput2-Tap bekommt keine Tastenereignisse."));
}

TEST_F(HotkeyManagerTest, DisabledTapIsEnabledAgainWithoutCounting)
{
    auto manager = make();
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    tap.clearTranscript();
    const struct {
        KeyEvent::Type type;
        const char *note;
    } cases[] = {
        {KeyEvent::Type::tapDisabledByTimeout, "Tap wurde deaktiviert (4294967294) – reaktiviere."},
        {KeyEvent::Type::tapDisabledByUserInput, "Tap wurde deaktiviert (4294967295) – reaktiviere."},
    };
    for (const auto &c : cases) {
        LogReader::clear();
        tap.disable(c.type);
        EXPECT_TRUE(tap.isEnabled());
        EXPECT_EQ(LogReader::messages(QStringLiteral("hotkey")), QStringList{QString::fromUtf8(c.note)});
    }
    EXPECT_EQ(tap.transcript(), (QStringList{QStringLiteral("enable"), QStringLiteral("enable")}));
    EXPECT_EQ(manager->observedEventCount(), 0);
}

// A release that happens while the tap is off never arrives as an event.
TEST_F(HotkeyManagerTest, ReleaseMissedWhileDisabledIsReportedWhenEnabledAgain)
{
    const struct {
        const char *name;
        HotkeyConfig config;
        std::int64_t key;
        std::uint64_t flags;
    } cases[] = {
        {"modifier", HotkeyConfig::defaultConfig(), altGrKey, altGrFlags},
        {"combination", {HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::controlSpace}, spaceKey, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        auto manager = make(c.config);
        ASSERT_TRUE(QCoro::waitFor(manager->start()));
        if (c.flags == 0)
            tap.press(rightControlKey, rightControlFlags);
        tap.press(c.key, c.flags);
        EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

        // Still held across the outage: nothing changes.
        tap.disable();
        tap.enable();
        tap.disable();
        EXPECT_TRUE(manager->isHotkeyDown());
        EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

        // Let go while the tap is off.
        tap.disable();
        tap.release(c.key);
        tap.disable(KeyEvent::Type::tapDisabledByUserInput);
        EXPECT_FALSE(manager->isHotkeyDown());
        EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
        if (c.flags == 0)
            tap.release(rightControlKey);
        manager->stop();
    }
}

TEST_F(HotkeyManagerTest, AnotherKeyDuringAModifierHoldMakesItNoDictation)
{
    const HotkeyConfig rightControl{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl, ComboHotkey::altSpace};
    auto manager = make(rightControl);
    ASSERT_TRUE(QCoro::waitFor(manager->start()));

    // Typing without the hotkey, and other modifiers during the hold, are no interruption.
    tap.press(qKey);
    tap.release(qKey);
    tap.press(rightControlKey, rightControlFlags);
    tap.press(leftAltKey, leftAltFlags);
    tap.release(leftAltKey);
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("press")});

    // AltGr-style use: the hotkey modifier with a letter, twice in one hold.
    tap.press(qKey);
    tap.release(qKey);
    tap.press(qKey);
    tap.release(qKey);
    tap.release(rightControlKey);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("interrupted"), QStringLiteral("release")}));
    EXPECT_TRUE(LogReader::messages(QStringLiteral("hotkey")).contains(QStringLiteral("Hotkey zusammen mit weiterer Taste – kein Diktat.")));

    // The next clean hold is a dictation again.
    calls.clear();
    tap.press(rightControlKey, rightControlFlags);
    tap.release(rightControlKey);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
}

TEST_F(HotkeyManagerTest, CallbackScheduledBeforeDestructionIsDropped)
{
    auto manager = make();
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    tap.press(altGrKey, altGrFlags);
    manager.reset();
    EXPECT_TRUE(settledCalls().isEmpty());
}

TEST_F(HotkeyManagerTest, DiagnosticsSummary)
{
    auto manager = make(altSpace);
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    tap.press(spaceKey);
    monitor.press(altGrKey, altGrFlags);
    const QStringList lines = manager->diagnosticsSummary().split(QStringLiteral("\n  "));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Hotkey: Alt + Leertaste halten"));
    EXPECT_EQ(lines[1], QStringLiteral("Modus: holdCombo, Taste=ISO_Level3_Shift (gespeichert als rightOption, Maske 0x40)"));
    EXPECT_EQ(lines[2], QStringLiteral("AT-SPI aktiv: true"));
    EXPECT_EQ(lines[3], QStringLiteral("Tap angelegt: true, läuft: true"));
    EXPECT_EQ(lines[4], QStringLiteral("Tap aktiviert: true"));
    EXPECT_EQ(lines[5], QStringLiteral("Vom Tap gesehene Ereignisse: 1"));
    EXPECT_EQ(lines[6], QStringLiteral("Von der XInput2-Gegenprobe gesehene Ereignisse: 1"));
    EXPECT_EQ(lines[7], QStringLiteral("Tastatur-Grab: false"));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("Programm: /")));

    manager->stop();
    const QStringList stopped = manager->diagnosticsSummary().split(QStringLiteral("\n  "));
    EXPECT_EQ(stopped.size(), 8) << "no enabled line without a tap";
    EXPECT_EQ(stopped[3], QStringLiteral("Tap angelegt: false, läuft: false"));
}

} // namespace

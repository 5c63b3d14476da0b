#include "system/HotkeyManager.h"

#include "PermissionsFixture.h"
#include "platform/fakes/FakeHotkeyTrigger.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const HotkeyConfig superShiftD{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::superShiftD};

// The desktop's reports, one letter each: p = pressed, r = released, i = another key in the hold.
struct Sequence {
    const char *name;
    HotkeyConfig config;
    HotkeyTrigger::Reports reports;
    const char *reported;
    QStringList expected;
};

class HotkeyManagerTriggerTest : public ::testing::Test {
protected:
    void SetUp() override { LogReader::clear(); }

    std::unique_ptr<HotkeyManager> make(FakeHotkeyTrigger &trigger, HotkeyConfig config = HotkeyConfig::defaultConfig())
    {
        auto manager = std::make_unique<HotkeyManager>(config, trigger, permissions.manager());
        QObject::connect(manager.get(), &HotkeyManager::pressed, [this] { calls << QStringLiteral("press"); });
        QObject::connect(manager.get(), &HotkeyManager::released, [this] { calls << QStringLiteral("release"); });
        QObject::connect(manager.get(), &HotkeyManager::holdInterrupted, [this] { calls << QStringLiteral("interrupted"); });
        QObject::connect(manager.get(), &HotkeyManager::toggled, [this] { calls << QStringLiteral("toggle"); });
        QObject::connect(manager.get(), &HotkeyManager::lost, [this](const QString &reason) {
            calls << QStringLiteral("lost: ") + reason;
        });
        return manager;
    }

    QStringList settledCalls()
    {
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
        return calls;
    }

    PermissionsFixture permissions;
    QStringList calls;
};

TEST_F(HotkeyManagerTriggerTest, TheDesktopsReportsGoThroughTheKeyRules)
{
    using R = HotkeyTrigger::Reports;
    const QString p = QStringLiteral("press"), r = QStringLiteral("release"), i = QStringLiteral("interrupted"),
                  t = QStringLiteral("toggle");
    const Sequence sequences[] = {
        {"hold", HotkeyConfig::defaultConfig(), R::pressAndRelease, "pr", {p, r}},
        // The minimum length is the controller's: a short tap is reported as any other.
        {"two short taps", HotkeyConfig::defaultConfig(), R::pressAndRelease, "prpr", {p, r, p, r}},
        {"a release without a press", HotkeyConfig::defaultConfig(), R::pressAndRelease, "rpr", {p, r}},
        // sway swallows the release when another key went down during the hold.
        {"second press without a release", HotkeyConfig::defaultConfig(), R::pressAndRelease, "ppr",
         {p, i, r, p, r}},
        {"combination", superShiftD, R::pressAndRelease, "pr", {p, r}},
        {"combination pressed again unseen", superShiftD, R::pressAndRelease, "ppr", {p, r, p, r}},
        // A route that sees the other keys (the keyboard devices) says so during the hold.
        {"another key during the hold", HotkeyConfig::defaultConfig(), R::pressAndRelease, "piir", {p, i, r}},
        {"another key outside a hold", HotkeyConfig::defaultConfig(), R::pressAndRelease, "ipr", {p, r}},
        // sway tells a chord when its key goes up and ends the hold with it; the next is a hold of its own.
        {"a chord told, then a hold", HotkeyConfig::defaultConfig(), R::pressAndRelease, "pirpr", {p, i, r, p, r}},
        {"toggle", HotkeyConfig::defaultConfig(), R::pressOnly, "pp", {t, t}},
        {"toggle ignores releases", superShiftD, R::pressOnly, "prp", {t, t}},
    };
    for (const Sequence &sequence : sequences) {
        calls.clear();
        FakeHotkeyTrigger trigger(sequence.reports);
        auto manager = make(trigger, sequence.config);
        ASSERT_TRUE(QCoro::waitFor(manager->start())) << sequence.name;
        for (const char *c = sequence.reported; *c; ++c)
            *c == 'p' ? trigger.press() : *c == 'r' ? trigger.release() : trigger.interrupt();
        EXPECT_EQ(settledCalls(), sequence.expected) << sequence.name;
        EXPECT_FALSE(manager->isHotkeyDown()) << sequence.name;
    }
}

// Where the desktop binds the hotkey there is no XInput2 tap and no keyboard grab to see: the log
// and the diagnostics name the route, and say toggling where the route only reports presses.
TEST_F(HotkeyManagerTriggerTest, TheLogAndTheDiagnosticsNameTheRouteAndSayTogglingWhereItToggles)
{
    using R = HotkeyTrigger::Reports;
    const struct {
        R reports;
        QString name, changed, reported;
    } cases[] = {
        {R::pressAndRelease, QStringLiteral("AltGr (rechte Alt-Taste) halten"),
         QStringLiteral("Hotkey geändert: AltGr (rechte Alt-Taste) halten → Super + Umschalt + D halten"),
         QStringLiteral("Drücken und Loslassen gemeldet")},
        {R::pressOnly, QStringLiteral("AltGr (rechte Alt-Taste) drücken (ein/aus)"),
         QStringLiteral("Hotkey geändert: AltGr (rechte Alt-Taste) drücken (ein/aus) → Super + Umschalt + D drücken (ein/aus)"),
         QStringLiteral("nur Drücken gemeldet – jeder Druck schaltet das Diktat um")},
    };
    for (const auto &c : cases) {
        const std::string name = c.name.toStdString();
        LogReader::clear();
        permissions.permissions.secureInputDetected = false;
        FakeHotkeyTrigger trigger(c.reports);
        auto manager = make(trigger);
        ASSERT_TRUE(QCoro::waitFor(manager->start())) << name;
        trigger.press();
        trigger.release();
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
        const QStringList hotkey = LogReader::messages(QStringLiteral("hotkey"));
        ASSERT_GE(hotkey.size(), 2) << name;
        EXPECT_EQ(hotkey[0], QStringLiteral("start() – Anbindung=Test, Hotkey=AltGr (rechte Alt-Taste)")) << name;
        EXPECT_EQ(hotkey[1], QStringLiteral("Hotkey gebunden: ") + c.name + QStringLiteral(", ") + c.reported) << name;

        const QStringList summary = manager->diagnosticsSummary().split(QStringLiteral("\n  "));
        EXPECT_EQ(summary[0], QStringLiteral("Hotkey: ") + c.name) << name;
        EXPECT_TRUE(summary.contains(QStringLiteral("Gegenprobe: keine (der Desktop meldet nur den Hotkey über Test)"))) << name;
        const QString everything = LogReader::text() + manager->diagnosticsSummary();
        EXPECT_FALSE(everything.contains(QStringLiteral("XInput2"))) << name << ":\n" << everything.toStdString();
        EXPECT_FALSE(everything.contains(QStringLiteral("Tastatur-Grab"))) << name;
        if (c.reports == R::pressAndRelease) {
            EXPECT_TRUE(summary.contains(QStringLiteral("Vom Desktop gemeldete Ereignisse (Test): 2"))) << name;
            EXPECT_TRUE(LogReader::messages(QStringLiteral("tap")).value(0).startsWith(
                QStringLiteral("flagsChanged Taste=ISO_Level3_Shift (über Test) Zustand=0x40 erwarte")))
                << LogReader::messages(QStringLiteral("tap")).join(QLatin1Char('\n')).toStdString();
        }
        manager->update(superShiftD);
        EXPECT_TRUE(LogReader::messages(QStringLiteral("hotkey")).contains(c.changed)) << name;
    }
}

TEST_F(HotkeyManagerTriggerTest, StartBindsTheConfiguredHotkeyAndUpdateBindsTheNewOne)
{
    FakeHotkeyTrigger trigger;
    auto manager = make(trigger);
    trigger.press();
    EXPECT_TRUE(settledCalls().isEmpty()) << "nothing is reported before start()";
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    EXPECT_EQ(trigger.hotkey().evdevCode, 100);
    EXPECT_EQ(trigger.hotkey().description, QStringLiteral("Quillmar: Diktat (gedrückt halten)"));
    // A route that only toggles names its shortcut so, whichever route the desktop takes.
    EXPECT_EQ(trigger.hotkey().toggleDescription, QStringLiteral("Quillmar: Diktat ein/aus"));

    trigger.press();
    manager->update(superShiftD);
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release")}))
        << "a hold is released once when the hotkey changes";
    EXPECT_EQ(trigger.transcript(),
              (QStringList{QStringLiteral("start(ISO_Level3_Shift)"), QStringLiteral("start(LOGO+SHIFT+d)")}));
    EXPECT_TRUE(manager->isRunning());
    // The same hotkey again, for a route that changed.
    manager->rebind();
    EXPECT_EQ(trigger.transcript().mid(2), QStringList{QStringLiteral("start(LOGO+SHIFT+d)")});

    manager->stop();
    EXPECT_FALSE(trigger.isActive());
    trigger.press();
    EXPECT_EQ(settledCalls().size(), 2) << "nothing is reported after stop()";
}

TEST_F(HotkeyManagerTriggerTest, RefusalsAndALostBindingSayWhy)
{
    FakeHotkeyTrigger trigger;
    trigger.setRefusal(QStringLiteral("Portal antwortete mit Code 2"));
    auto manager = make(trigger);
    EXPECT_FALSE(QCoro::waitFor(manager->start()));
    EXPECT_EQ(manager->startProblem().reason(), QStringLiteral("Portal antwortete mit Code 2"));

    trigger.setRefusal({});
    manager->update({HotkeyConfig::Mode::holdModifier, ModifierKey::fn});
    EXPECT_FALSE(QCoro::waitFor(manager->start())) << "Fn cannot be bound";
    EXPECT_TRUE(manager->startProblem().reason().contains(QStringLiteral("Fn-Taste")));
    EXPECT_EQ(trigger.transcript().size(), 1) << "no desktop is asked for a key it cannot bind";

    manager->update(HotkeyConfig::defaultConfig());
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    EXPECT_TRUE(manager->startProblem().isNone());
    trigger.press();
    trigger.lose(QStringLiteral("sway beendet"));
    EXPECT_EQ(settledCalls(), (QStringList{QStringLiteral("press"), QStringLiteral("release"),
                                           QStringLiteral("lost: sway beendet")}));
    EXPECT_FALSE(manager->isRunning());
}

TEST_F(HotkeyManagerTriggerTest, ARefusedRebindingAfterAnUpdateIsALoss)
{
    FakeHotkeyTrigger trigger;
    auto manager = make(trigger);
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    trigger.setRefusal(QStringLiteral("Kombination belegt"));
    manager->update(superShiftD);
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("lost: Kombination belegt")});
    EXPECT_FALSE(manager->isRunning());
    EXPECT_FALSE(trigger.isActive());
}

// The desktop answers later (a portal): a stop meanwhile calls the start off, and a hotkey
// changed meanwhile is the one bound.
TEST_F(HotkeyManagerTriggerTest, AStartTheDesktopHasNotAnsweredGivesWayToAStopOrANewerOne)
{
    FakeHotkeyTrigger trigger;
    trigger.answerLater();
    auto manager = make(trigger);
    QCoro::Task<bool> starting = manager->start();
    ASSERT_TRUE(trigger.isAnswerPending());
    manager->stop();
    EXPECT_FALSE(trigger.isAnswerPending()) << "the desktop's start is called off";
    EXPECT_FALSE(QCoro::waitFor(starting));
    EXPECT_FALSE(manager->isRunning());
    EXPECT_FALSE(trigger.isActive());

    QCoro::Task<bool> earlier = manager->start();
    QCoro::Task<bool> newer = manager->start();
    ASSERT_TRUE(trigger.answer());
    EXPECT_TRUE(QCoro::waitFor(newer));
    EXPECT_FALSE(QCoro::waitFor(earlier)) << "overtaken";
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(trigger.transcript().filter(QStringLiteral("start(")).size(), 3);
}

} // namespace

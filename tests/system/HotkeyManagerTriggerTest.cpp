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

TEST_F(HotkeyManagerTriggerTest, StartBindsTheConfiguredHotkeyAndUpdateBindsTheNewOne)
{
    FakeHotkeyTrigger trigger;
    auto manager = make(trigger);
    trigger.press();
    EXPECT_TRUE(settledCalls().isEmpty()) << "nothing is reported before start()";
    ASSERT_TRUE(QCoro::waitFor(manager->start()));
    EXPECT_EQ(trigger.hotkey().evdevCode, 100);
    EXPECT_EQ(trigger.hotkey().description, QStringLiteral("Quillmar: Diktat (gedrückt halten)"));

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

#include "DictationControllerFixture.h"

#include "platform/fakes/FakeHotkeyTrigger.h"

// The hotkey bound by the desktop (Wayland): the controller treats its reports as the key tap's.
class DictationControllerTriggerTest : public DictationControllerTest {
protected:
    // The trigger must outlive the controller, which the base ends later.
    ~DictationControllerTriggerTest() override { controller.reset(); }

    void useTrigger(HotkeyTrigger::Reports reports)
    {
        controller.reset();
        trigger = std::make_unique<FakeHotkeyTrigger>(reports);
        DictationServices bound = services();
        bound.hotkeyTrigger = trigger.get();
        controller = std::make_unique<DictationController>(settings, windows, statistics, std::move(bound));
        controller->start();
        ASSERT_FALSE(controller->hotkeyBlocked());
    }

    bool becomes(DictationPhase::Kind kind)
    {
        return TestSupport::waitUntil([&] { return controller->phase().kind() == kind; });
    }

    std::unique_ptr<FakeHotkeyTrigger> trigger;
};

TEST_F(DictationControllerTriggerTest, AHoldDictatesAndATapUnderTheMinimumIsDropped)
{
    useTrigger(HotkeyTrigger::Reports::pressAndRelease);
    struct Case {
        std::chrono::milliseconds held;
        DictationPhase::Kind after;
    };
    for (const Case &c : {Case{300ms, DictationPhase::Kind::idle}, Case{1200ms, DictationPhase::Kind::transcribing}}) {
        trigger->press();
        ASSERT_TRUE(becomes(DictationPhase::Kind::recording)) << c.held.count();
        clock.advance(c.held);
        trigger->release();
        EXPECT_TRUE(becomes(c.after)) << c.held.count();
    }
}

TEST_F(DictationControllerTriggerTest, ASecondPressWithoutAReleaseDropsTheHoldAndStartsAnew)
{
    useTrigger(HotkeyTrigger::Reports::pressAndRelease);
    trigger->press();
    ASSERT_TRUE(becomes(DictationPhase::Kind::recording));
    const auto first = transcriber;
    clock.advance(1200ms);
    // AltGr+Q on sway: the release never came; the next hold's press arrives.
    trigger->press();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return transcriber != first; }));
    EXPECT_TRUE(first->cancelled) << "the hold with a key typed in it is no dictation";
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    EXPECT_TRUE(inserted.isEmpty());
}

TEST_F(DictationControllerTriggerTest, WherePressesAloneAreReportedEachPressToggles)
{
    useTrigger(HotkeyTrigger::Reports::pressOnly);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return controller->hotkeyUse() == HotkeyUse::toggled; }))
        << "the overlay and the menu say toggling";
    trigger->press();
    ASSERT_TRUE(becomes(DictationPhase::Kind::recording));
    clock.advance(1200ms);
    trigger->release(); // never reported there; ignored if it were
    ASSERT_TRUE(TestSupport::waitForPostedEvents()) << "whatever the release set off has run";
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    trigger->press();
    EXPECT_TRUE(becomes(DictationPhase::Kind::transcribing));
}

TEST_F(DictationControllerTriggerTest, ALostBindingBlocksTheHotkeyUntilTheRetryBindsItAgain)
{
    useTrigger(HotkeyTrigger::Reports::pressAndRelease);
    trigger->setRefusal(QStringLiteral("sway neu gestartet"));
    trigger->lose(QStringLiteral("Verbindung zu sway beendet"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->hotkeyBlocked(); }));
    EXPECT_EQ(controller->hotkeyUse(), HotkeyUse::unbound);
    trigger->setRefusal({});
    // The retry runs every 2 s.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->hotkeyBlocked(); }));
    EXPECT_EQ(controller->hotkeyUse(), HotkeyUse::held);
    EXPECT_TRUE(trigger->isActive());
}

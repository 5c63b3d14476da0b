#include "DictationControllerFixture.h"

#include "platform/fakes/FakeHotkeyTrigger.h"

namespace {

// The hotkey's retry while it is blocked.
constexpr std::chrono::milliseconds kRetry = 2s;

} // namespace

// The hotkey bound by the desktop (Wayland): the controller treats its reports as the key tap's.
class DictationControllerTriggerTest : public DictationControllerTest {
protected:
    // The trigger must outlive the controller, which the base ends later.
    ~DictationControllerTriggerTest() override { controller.reset(); }

    void useTrigger(HotkeyTrigger::Reports reports, const QString &refusal = {})
    {
        controller.reset();
        trigger = std::make_unique<FakeHotkeyTrigger>(reports);
        trigger->setRefusal(refusal);
        DictationServices bound = services();
        bound.hotkeyTrigger = trigger.get();
        controller = std::make_unique<DictationController>(settings, windows, statistics, std::move(bound));
        controller->start();
        ASSERT_EQ(controller->hotkeyBlocked(), !refusal.isEmpty());
    }

    qsizetype starts() const { return trigger->transcript().filter(QStringLiteral("start(")).size(); }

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
    clock.advance(kRetry);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->hotkeyBlocked(); }));
    EXPECT_EQ(controller->hotkeyUse(), HotkeyUse::held);
    EXPECT_TRUE(trigger->isActive());
}

// On a desktop without the GlobalShortcuts portal the hotkey is tried every 2 s for hours: the
// log says why once, again only when the reason changes, and otherwise a short line every few
// minutes, so that the log, emptied past 2 MB, keeps its history.
TEST_F(DictationControllerTriggerTest, ABlockedHotkeyIsTriedEveryTwoSecondsAndTheLogTellsOnlyWhatChanged)
{
    const QString noPortal = QStringLiteral("Dieser Desktop bindet den Hotkey nicht (GlobalShortcuts-Portal: fehlt)");
    const QString refused = QStringLiteral("Portal antwortete mit Code 2");
    LogReader::clear();
    useTrigger(HotkeyTrigger::Reports::pressAndRelease, noPortal);
    // The hotkey manager's and the controller's lines, in their order.
    const auto logged = [] {
        QStringList lines;
        for (const QString &line : LogReader::text().split(QLatin1Char('\n'))) {
            for (const QString &marker : {QStringLiteral("  [hotkey] "), QStringLiteral("  [controller] ")}) {
                if (const qsizetype at = line.indexOf(marker); at >= 0)
                    lines << line.mid(at + marker.size());
            }
        }
        return lines;
    };
    const QString attempt = QStringLiteral("start() – Anbindung=Test, Hotkey=") + settings.hotkey().keysName();
    const auto tried = [&](const QString &reason) {
        return QStringList{attempt, QStringLiteral("Desktop hat den Hotkey nicht gebunden: ") + reason};
    };
    const auto stillBlocked = [](int minutes) {
        return QStringLiteral("Hotkey seit %1 min nicht gebunden, prüfe weiter alle 2 s…").arg(minutes);
    };
    const QStringList installed = tried(noPortal) + QStringList{QStringLiteral("installHotkey → fehlgeschlagen"),
                                                                QStringLiteral("Hotkey nicht gebunden (") + noPortal
                                                                    + QStringLiteral("), prüfe alle 2 s…")};
    ASSERT_EQ(logged(), installed);
    QStringList expected = logged();

    struct Step {
        const char *what;
        std::chrono::milliseconds advance;
        QString refusal;
        QStringList lines;
    };
    const Step steps[] = {
        {"the same reason for almost five minutes", 5min - kRetry, noPortal, {}},
        {"five minutes blocked", kRetry, noPortal, {stillBlocked(5)}},
        {"again the same reason", kRetry, noPortal, {}},
        {"another reason is told at once", kRetry, refused, tried(refused)},
        {"and the first one again when it comes back", kRetry, noPortal, tried(noPortal)},
        {"an hour later, a short line every five minutes",
         60min,
         noPortal,
         {stillBlocked(10), stillBlocked(15), stillBlocked(20), stillBlocked(25), stillBlocked(30), stillBlocked(35),
          stillBlocked(40), stillBlocked(45), stillBlocked(50), stillBlocked(55), stillBlocked(60), stillBlocked(65)}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = starts();
        trigger->setRefusal(step.refusal);
        clock.advance(step.advance);
        EXPECT_EQ(starts() - before, step.advance / kRetry) << "every 2 s a try";
        expected += step.lines;
        EXPECT_EQ(logged(), expected);
        EXPECT_TRUE(controller->hotkeyBlocked());
    }

    // Bound at last: said, and no more tries.
    trigger->setRefusal({});
    clock.advance(kRetry);
    EXPECT_FALSE(controller->hotkeyBlocked());
    const QStringList boundLines = logged().mid(expected.size());
    ASSERT_EQ(boundLines.size(), 2) << boundLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boundLines[0], attempt);
    EXPECT_TRUE(boundLines[1].startsWith(QStringLiteral("Hotkey gebunden: "))) << boundLines[1].toStdString();
    const qsizetype bound = starts();
    clock.advance(10min);
    EXPECT_EQ(starts(), bound);
}

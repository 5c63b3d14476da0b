// After each way a dictation ends — delivered, rescued, cancelled, failed — nothing that served it
// keeps waking the main thread: not the controller and its inserter (their waits on the test
// clock), not the overlay on the harness's display, not the sounds on its sound server.
#include "DictationControllerFixture.h"

#include "platform/linux/audio/SystemSoundsQt.h"
#include "shell/DictationControllerLink.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/overlay/OverlayView.h"
#include "support/DesktopNeeds.h"

#include <QElapsedTimer>

namespace {

// Every timer event the main thread delivers, to whatever object: a QTimer, a QBasicTimer inside
// Qt, an animation's.
class TimerEvents final : public QObject {
public:
    TimerEvents()
    {
        m_sinceLast.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool quietFor(std::chrono::milliseconds span) const { return m_sinceLast.elapsed() >= span.count(); }
    // The class of the object the last one went to.
    const QByteArray &lastReceiver() const { return m_lastReceiver; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            m_sinceLast.restart();
            m_lastReceiver = receiver->metaObject()->className();
        }
        return false;
    }

private:
    QElapsedTimer m_sinceLast;
    QByteArray m_lastReceiver;
};

// The overlay as the window coordinator shows it, on the harness's display.
class OverlayWindows final : public WindowCoordinating {
public:
    void showOverlay() override
    {
        if (!panel)
            panel = std::make_unique<OverlayPanel>(std::make_unique<OverlayView>(*link, *settings));
        panel->positionAtBottomCenter();
        panel->showWithoutActivating();
    }
    void hideOverlay() override
    {
        if (panel)
            panel->hidePanel();
    }
    void showOnboarding() override {}
    void showCorrectionSuggestion(const CorrectionSuggestion &) override {}
    void showEnhancementFailureNotice(const QString &) override {}

    DictationControllerLink *link = nullptr;
    AppSettings *settings = nullptr;
    std::unique_ptr<OverlayPanel> panel;
};

enum class Ending { delivered, rescued, cancelled, failed };

struct Case {
    Ending ending;
    const char *name;
    // What each round leaves: a delivered text, a note in the rescue folder.
    bool delivers;
    bool rescues;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class DictationIdleDesktopTest : public DictationControllerTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
            GTEST_SKIP() << *why;
        settings.playStartSound = true;
        settings.playStopSound = true;
        realInserter = std::make_unique<TextInserter>(pasteboard, keyPoster, contextDetector, workspace, permissionsManager, clock);
        field = accessibility.makeElement(QStringLiteral("field"));
        field->setField(AccessibleRole::textArea, QString());
        accessibility.setFocus(field);
        pasting = keyPoster.pasted.subscribe([this] {
            if (fieldTakesPaste)
                field->text = field->text.valueOr(QString()) + pasteboard.string().value_or(QString());
        });

        controller.reset();
        playedSounds = &realSounds;
        controller = std::make_unique<DictationController>(settings, overlay, statistics, services());
        link = makeDictationControllerLink(*controller);
        overlay.link = link.get();
        overlay.settings = &settings;
    }

    // The controller goes while the overlay and the sounds it was given still exist.
    void TearDown() override
    {
        overlay.panel.reset();
        link.reset();
        controller.reset();
        clock.advance(std::chrono::hours(24));
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
    }

    // Runs out every wait of the test clock, until the controller rests with its overlay hidden.
    bool settle()
    {
        return TestSupport::waitUntil([this] {
            clock.advance(50ms);
            return controller->phase() == DictationPhase::idle() && clock.pendingSleeps() == 0
                && !(overlay.panel && overlay.panel->isVisible());
        });
    }

    void endOnce(Ending ending)
    {
        switch (ending) {
        case Ending::delivered:
        case Ending::rescued:
            fieldTakesPaste = ending == Ending::delivered;
            dictateAndFinish(QStringLiteral("heute kam post"));
            break;
        case Ending::cancelled:
            controller->beginDictation();
            clock.advance(800ms);
            controller->cancelDictation();
            break;
        case Ending::failed:
            dictate(1200ms);
            ASSERT_TRUE(transcriber);
            transcriber->finishError = QStringLiteral("Der Erkenner ist abgestürzt.");
            transcriber->complete(QString());
            break;
        }
        ASSERT_TRUE(settle()) << controller->phase().statusText().toStdString();
    }

    SystemSoundsQt realSounds;
    OverlayWindows overlay;
    std::unique_ptr<DictationControllerLink> link;
    std::shared_ptr<FakeAccessibleElement> field;
    Subscription pasting;
    bool fieldTakesPaste = true;
};

// Dictations in close succession, as a user dictates a letter sentence by sentence; the sounds of
// one overlap those of the next.
constexpr int kRounds = 10;
// Many times the period of Qt's sound output (20 ms) and of the animations' timer (16 ms).
constexpr auto kQuietSpan = 500ms;
// Past the sounds' bound, for a loaded machine.
constexpr auto kQuietDeadline = SystemSoundsQt::playBound + 10s;

TEST_P(DictationIdleDesktopTest, NothingWakesTheMainThreadOnceTheDictationHasEnded)
{
    const Ending ending = GetParam().ending;
    for (int round = 0; round < kRounds; ++round)
        ASSERT_NO_FATAL_FAILURE(endOnce(ending)) << "round " << round;
    EXPECT_EQ(statistics.dictationCount(), GetParam().delivers ? kRounds : 0);
    EXPECT_EQ(rescuedTexts().size(), GetParam().rescues ? kRounds : 0);

    // A sound ends within its bound; after that no timer of anybody may fire any more.
    TimerEvents timers;
    const bool quiet = TestSupport::waitUntil([&timers] { return timers.quietFor(kQuietSpan); }, kQuietDeadline);
    EXPECT_TRUE(quiet) << "the main thread still wakes for a timer of " << timers.lastReceiver().constData();
    EXPECT_FALSE(realSounds.isPlaying());
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, DictationIdleDesktopTest,
                         ::testing::Values(Case{Ending::delivered, "delivered", true, false},
                                           Case{Ending::rescued, "rescued", false, true},
                                           Case{Ending::cancelled, "cancelled", false, false},
                                           // The recording, with the note that no text was recognised.
                                           Case{Ending::failed, "failed", false, true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace

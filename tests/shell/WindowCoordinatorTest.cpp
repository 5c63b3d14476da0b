#include "support/TestSupport.h"

#include "ShellFixture.h"
#include "support/LogReader.h"

#include "shell/panels/OverlayMetrics.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/overlay/OverlayView.h"
#include "shell/panels/SuggestionPanel.h"
#include "system/CorrectionSuggestion.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A window's frame lies inside the free area of its screen: centred where it has room, pushed back
// where it would stick out (the title bar first), and its content scrolls where the screen is
// smaller than what the content needs.
TEST(WindowPlacementRule, TheFrameStaysInsideTheFreeAreaAndWhatDoesNotFitScrolls)
{
    const QMargins frame = windowFrameAllowance;
    const int bar = 12;
    const struct {
        const char *name;
        QSize wanted;
        QSize needs;
        QRect available;
        QSize size;
        bool scrolls;
    } cases[] = {
        {"fits", {800, 580}, {300, 200}, {0, 0, 1280, 800}, {800, 580}, false},
        // QT_FONT_DPI=144 scales by 1.5: a 1280×800 screen is 853×533 device-independent pixels.
        {"onboarding on a large font", {620, 720}, {420, 300}, {0, 0, 853, 533}, {620, 497}, false},
        {"settings on a large font, small screen", {800, 580}, {500, 320}, {0, 0, 683, 512}, {675, 476}, false},
        {"content grows past its design size", {460, 320}, {460, 390}, {0, 0, 853, 533}, {460, 390}, false},
        {"taller than the screen", {400, 700}, {400, 700}, {0, 0, 683, 512}, {412, 476}, true},
        {"wider than the screen", {820, 520}, {900, 300}, {0, 0, 683, 512}, {675, 476}, true},
        {"second screen below a panel", {620, 720}, {420, 300}, {1280, 28, 1024, 740}, {620, 704}, false},
        {"no room at all", {400, 300}, {400, 300}, {0, 0, 6, 20}, {1, 1}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placed = placeWindow(c.wanted, c.needs, c.available, frame, bar);
        EXPECT_EQ(placed.size, c.size);
        EXPECT_EQ(placed.scrolls, c.scrolls);
        const QRect box(placed.framePosition, placed.size.grownBy(frame));
        EXPECT_GE(box.left(), c.available.left());
        EXPECT_GE(box.top(), c.available.top()) << "the title bar on the screen";
        if (box.width() <= c.available.width() && box.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(box)) << box.x() << "," << box.y();
            EXPECT_LE(std::abs(box.center().x() - c.available.center().x()), 1);
            EXPECT_LE(std::abs(box.center().y() - c.available.center().y()), 1);
        }
    }
}

// A card with the two buttons the coordinator's actions go to.
std::unique_ptr<QWidget> card(const QString &title, std::function<void()> first, std::function<void()> second)
{
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(title);
    widget->setFixedSize(OverlayMetrics::width, OverlayMetrics::suggestionHeight);
    auto *layout = new QVBoxLayout(widget.get());
    auto *yes = new QPushButton(QStringLiteral("ja"), widget.get());
    yes->setObjectName(QStringLiteral("first"));
    auto *no = new QPushButton(QStringLiteral("nein"), widget.get());
    no->setObjectName(QStringLiteral("second"));
    layout->addWidget(yes);
    layout->addWidget(no);
    QObject::connect(yes, &QPushButton::clicked, widget.get(), std::move(first));
    QObject::connect(no, &QPushButton::clicked, widget.get(), std::move(second));
    return widget;
}

class WindowCoordinatorTest : public ::testing::Test {
protected:
    ShellModels models;
    WindowCoordinator &windows = models.windows;
    const CorrectionSuggestion suggestion{QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Mail")};

    void SetUp() override
    {
        windows.setCorrectionCardMaker([](const CorrectionSuggestion &s, auto accept, auto dismiss) {
            return card(QStringLiteral("correction:") + s.corrected, std::move(accept), std::move(dismiss));
        });
        windows.setMarrowHintCardMaker(
            [](auto open, auto later) { return card(QStringLiteral("marrow"), std::move(open), std::move(later)); });
    }

    QString cardName() const
    {
        SuggestionPanel *panel = windows.suggestionPanel();
        return panel ? panel->content()->objectName() : QString();
    }
    void click(const char *button) const
    {
        windows.suggestionPanel()->content()->findChild<QPushButton *>(QLatin1String(button))->click();
    }
    void advance(std::chrono::milliseconds step)
    {
        models.clock.advance(step);
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
    }
    void makeHintDue()
    {
        models.settings.recordLaunch(models.clock.now().addDays(-15));
    }
};

TEST_F(WindowCoordinatorTest, OverlayNeedsTheControllerThenIsKeptAndPlaced)
{
    windows.showOverlay();
    EXPECT_EQ(windows.overlayPanel(), nullptr);
    windows.hideOverlay(); // nothing there: nothing happens

    windows.setController(models.link.get());
    windows.showOverlay();
    OverlayPanel *panel = windows.overlayPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_NE(panel->findChild<OverlayView *>(), nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->width(), OverlayMetrics::width);
    EXPECT_EQ(panel->x(), area.x() + (area.width() - panel->width()) / 2);
    EXPECT_EQ(panel->y() + panel->height(), area.y() + area.height() - OverlayMetrics::bottomInset);

    windows.hideOverlay();
    EXPECT_FALSE(panel->isVisible());
    windows.showOverlay();
    EXPECT_EQ(windows.overlayPanel(), panel);
    EXPECT_TRUE(panel->isVisible());

    // The live text grows the card; its bottom edge stays put.
    models.controller.phase = DictationPhase::recording();
    models.controller.livePartialText = QStringLiteral("ein satz der länger wird");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->height() > OverlayMetrics::liveTextHeight + 40; }));
    EXPECT_EQ(panel->y() + panel->height(), area.y() + area.height() - OverlayMetrics::bottomInset);
    windows.setController(nullptr);
}

// Without a compositor a translucent window's corners would show black: the overlay then takes its
// rounded shape as a window mask and draws its fill opaque; with one, it stays translucent.
TEST_F(WindowCoordinatorTest, WithoutACompositorTheOverlayCutsItsCornersInsteadOfShowingThemBlack)
{
    windows.setController(models.link.get());
    for (const bool compositor : {false, true, false}) {
        SCOPED_TRACE(compositor);
        models.workspace.compositor = compositor;
        windows.showOverlay();
        OverlayPanel *panel = windows.overlayPanel();
        ASSERT_NE(panel, nullptr);
        auto *card = panel->findChild<OverlayView *>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->isOpaque(), !compositor);
        const QRegion shape = panel->mask();
        if (compositor) {
            EXPECT_TRUE(shape.isEmpty());
        } else {
            EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the corner is cut off";
            EXPECT_FALSE(shape.contains(QPoint(panel->width() - 1, panel->height() - 1)));
            EXPECT_TRUE(shape.contains(panel->rect().center()));
            EXPECT_TRUE(shape.contains(QPoint(panel->width() / 2, 0))) << "the straight edges stay";
        }
        windows.hideOverlay();
    }
    windows.setController(nullptr);
}

TEST_F(WindowCoordinatorTest, NoticeClearsItselfThirtySecondsAfterTheLatestOne)
{
    windows.showEnhancementFailureNotice(QStringLiteral("erste"));
    advance(20s);
    windows.showEnhancementFailureNotice(QStringLiteral("zweite"));
    advance(15s); // 35 s after the first, 15 s after the second
    EXPECT_EQ(windows.lastNotice(), std::optional<QString>(QStringLiteral("zweite")));
    advance(15s);
    EXPECT_EQ(windows.lastNotice(), std::nullopt);

    windows.showEnhancementFailureNotice(QStringLiteral("dritte"));
    windows.clearNotice();
    EXPECT_EQ(windows.lastNotice(), std::nullopt);
    windows.showEnhancementFailureNotice(QStringLiteral("vierte"));
    advance(29s);
    // The reset started for "dritte" was cancelled by clearNotice and must not cut "vierte" short.
    EXPECT_EQ(windows.lastNotice(), std::optional<QString>(QStringLiteral("vierte")));
}

TEST_F(WindowCoordinatorTest, AcceptingACorrectionAddsTheCorrectedWordAndLogsIt)
{
    LogReader::clear();
    windows.showCorrectionSuggestion(suggestion);
    ASSERT_EQ(cardName(), QStringLiteral("correction:Maier"));
    EXPECT_TRUE(windows.suggestionPanel()->isVisible());
    click("first");
    EXPECT_EQ(models.settings.userDictionary(), QStringList{QStringLiteral("Maier")});
    EXPECT_EQ(LogReader::messages(QStringLiteral("learn")),
              QStringList{QStringLiteral("„Maier“ ins Wörterbuch übernommen.")});
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
}

TEST_F(WindowCoordinatorTest, DismissingOrWaitingAddsNothing)
{
    LogReader::clear();
    windows.showCorrectionSuggestion(suggestion);
    click("second");
    EXPECT_EQ(windows.suggestionPanel(), nullptr);

    windows.showCorrectionSuggestion(suggestion);
    advance(19s);
    EXPECT_NE(windows.suggestionPanel(), nullptr);
    advance(1s);
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
    EXPECT_TRUE(models.settings.userDictionary().isEmpty());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("learn")).isEmpty());
}

TEST_F(WindowCoordinatorTest, ACorrectionReplacesTheHintAndTheHintsTimeoutNoLongerFires)
{
    makeHintDue();
    windows.showMarrowHintIfDue();
    ASSERT_EQ(cardName(), QStringLiteral("marrow"));
    QPointer<SuggestionPanel> hint = windows.suggestionPanel();
    advance(25s);
    windows.showCorrectionSuggestion(suggestion);
    EXPECT_EQ(cardName(), QStringLiteral("correction:Maier"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hint.isNull()) << "the replaced panel is released";
    advance(6s); // past the hint's 30 s
    EXPECT_EQ(cardName(), QStringLiteral("correction:Maier"));
    advance(14s); // the correction's own 20 s
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
}

TEST_F(WindowCoordinatorTest, HintIsShownOnlyWhenDueAndRecordsTheAnswer)
{
    windows.showMarrowHintIfDue();
    EXPECT_EQ(windows.suggestionPanel(), nullptr) << "not installed long enough";

    makeHintDue();
    LogReader::clear();
    windows.showMarrowHintIfDue();
    ASSERT_EQ(cardName(), QStringLiteral("marrow"));
    EXPECT_EQ(models.settings.marrowHintLastShown(), std::optional<QDateTime>(models.clock.now()));
    EXPECT_EQ(LogReader::messages(QStringLiteral("marrow")), QStringList{QStringLiteral("Hinweis auf die Marrowgate gezeigt.")});
    click("first");
    EXPECT_TRUE(models.settings.marrowLinkOpened());
    // The card floats on every desktop; its button opens the site.
    EXPECT_EQ(models.workspace.transcript(), (QStringList{QStringLiteral("keepOnEveryDesktop"),
                                                         QStringLiteral("openUrl(") + Brand::marrowURL().toString() + u')'}));
    EXPECT_EQ(windows.suggestionPanel(), nullptr);

    // Shown just now: not due again.
    windows.showMarrowHintIfDue();
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
}

TEST_F(WindowCoordinatorTest, HintLaterCountsADismissalButATimeoutDoesNot)
{
    makeHintDue();
    windows.showMarrowHintIfDue();
    click("second");
    EXPECT_EQ(models.settings.marrowHintDismissals(), 1);

    advance(std::chrono::hours(24 * 15));
    windows.showMarrowHintIfDue();
    ASSERT_EQ(cardName(), QStringLiteral("marrow"));
    advance(30s);
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
    EXPECT_EQ(models.settings.marrowHintDismissals(), 1);
    EXPECT_FALSE(models.settings.marrowLinkOpened());
}

TEST_F(WindowCoordinatorTest, WindowsThatNeedTheControllerOrTheUpdaterWaitForThem)
{
    LogReader::clear();
    windows.showHistory();
    windows.showUpdateWindow();
    EXPECT_TRUE(LogReader::messages(QStringLiteral("fenster")).isEmpty());
    windows.setController(models.link.get());
    windows.showHistory();
    EXPECT_EQ(LogReader::messages(QStringLiteral("fenster")),
              QStringList{QStringLiteral("Fenster „Diktatverlauf“ gibt es in dieser Fassung noch nicht.")});
    windows.setController(nullptr);
}

// A root view that remembers which settings section it was made for.
std::unique_ptr<QWidget> rootView(const QString &name)
{
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(name);
    return widget;
}

TEST_F(WindowCoordinatorTest, EachWindowIsMadeOnceFromItsMakerAndKeptWhenClosed)
{
    int made = 0;
    windows.setWindowMakers({
        {WindowKind::settings,
         [&made](WindowCoordinator &, const WindowRequest &request) {
             ++made;
             return rootView(rawValue(request.settingsSection));
         }},
        {WindowKind::onboarding, [](WindowCoordinator &, const WindowRequest &) { return rootView(QStringLiteral("onboarding")); }},
    });
    windows.showSettings(SettingsSection::laws);
    QPointer<QWidget> settings = windows.window(WindowKind::settings);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->objectName(), QStringLiteral("laws"));
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Quillmar – Einstellungen"));
    // Its design size, as far as the screen has room.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(settings->size(), QSize(800, 580).boundedTo(available.size().shrunkBy(windowFrameAllowance)));
    EXPECT_TRUE(settings->isVisible());

    settings->close();
    windows.showSettings(SettingsSection::privacy);
    EXPECT_EQ(windows.window(WindowKind::settings), settings.data());
    EXPECT_EQ(settings->objectName(), QStringLiteral("laws"));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(made, 1);

    // Finishing the onboarding releases its window, so the next show makes a fresh one.
    windows.showOnboarding();
    QPointer<QWidget> onboarding = windows.window(WindowKind::onboarding);
    ASSERT_TRUE(onboarding);
    windows.finishOnboarding();
    EXPECT_TRUE(models.settings.hasCompletedOnboarding());
    EXPECT_EQ(windows.window(WindowKind::onboarding), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onboarding);

    LogReader::clear();
    windows.showAbout();
    EXPECT_EQ(windows.window(WindowKind::about), nullptr);
    EXPECT_EQ(LogReader::messages(QStringLiteral("fenster")),
              QStringList{QStringLiteral("Fenster „Über Quillmar“ gibt es in dieser Fassung noch nicht.")});
}

TEST(WindowCoordinatorWithoutCards, ACardThatCannotBeShownLeavesTheHintDue)
{
    ShellModels models;
    models.settings.recordLaunch(models.clock.now().addDays(-15));
    models.windows.showMarrowHintIfDue();
    models.windows.showCorrectionSuggestion({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(models.windows.suggestionPanel(), nullptr);
    EXPECT_FALSE(models.settings.marrowHintLastShown().has_value());
}

} // namespace

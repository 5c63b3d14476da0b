#include "support/TestSupport.h"

#include "shell/ShellFixture.h"
#include "support/LogReader.h"

#include "program/LinuxServices.h"
#include "program/WindowMakers.h"
#include "windows/AboutView.h"
#include "shell/panels/CorrectionSuggestionView.h"
#include "shell/panels/SuggestionPanel.h"
#include "shell/update/UpdateController.h"
#include "shell/update/UpdateView.h"
#include "system/CorrectionSuggestion.h"
#include "windows/MarrowHintView.h"
#include "windows/MarrowView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The coordinator with the program's own windows and cards, as the application delegate sets it up.
class WindowMakersTest : public ::testing::Test {
protected:
    LinuxServices services;
    ShellModels models;
    WindowCoordinator &windows = models.windows;

    void SetUp() override
    {
        windows.setWindowMakers(windowMakers(services));
        windows.setCorrectionCardMaker(correctionCardMaker());
        windows.setMarrowHintCardMaker(marrowHintCardMaker());
    }

    QWidget *card() const { return windows.suggestionPanel() ? windows.suggestionPanel()->content() : nullptr; }
    // A real mouse click on the card's button, as in the panel that never takes the focus.
    void click(const char *button) const
    {
        auto *target = card()->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void makeHintDue() { models.settings.recordLaunch(models.clock.now().addDays(-15)); }
};

TEST_F(WindowMakersTest, CorrectionCardAcceptAddsTheCorrectedWordDismissAndTimeOutAddNothing)
{
    const CorrectionSuggestion suggestion(QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Mail"));
    LogReader::clear();
    windows.showCorrectionSuggestion(suggestion);
    ASSERT_NE(qobject_cast<CorrectionSuggestionView *>(card()), nullptr);
    EXPECT_TRUE(windows.suggestionPanel()->isVisible());
    click("dismiss");
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
    EXPECT_TRUE(models.settings.userDictionary().isEmpty());

    windows.showCorrectionSuggestion(suggestion);
    models.clock.advance(20s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windows.suggestionPanel() == nullptr; })) << "the card goes after 20 s";
    EXPECT_TRUE(models.settings.userDictionary().isEmpty());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("learn")).isEmpty());

    windows.showCorrectionSuggestion(suggestion);
    click("accept");
    EXPECT_EQ(models.settings.userDictionary(), QStringList{QStringLiteral("Maier")});
    EXPECT_EQ(LogReader::messages(QStringLiteral("learn")),
              QStringList{QStringLiteral("„Maier“ ins Wörterbuch übernommen.")});
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
}

// The schedule's bookkeeping after each way the hint card can end.
TEST_F(WindowMakersTest, HintCardLaterOpenAndTimeOutKeepTheSchedulesBooks)
{
    struct Case {
        const char *button; // none: the card times out
        qint64 dismissals;
        bool linkOpened;
        QStringList opened;
    };
    // The card is kept on every desktop when it is shown.
    const QString shown = QStringLiteral("keepOnEveryDesktop");
    const QString site = QStringLiteral("openUrl(https://marrowgate.de)");
    const std::vector<Case> cases{
        {"later", 1, false, {shown}},
        {nullptr, 0, false, {shown}},
        {"open", 0, true, {shown, site}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button ? c.button : "time-out");
        ShellModels fresh;
        fresh.windows.setMarrowHintCardMaker(marrowHintCardMaker());
        fresh.settings.recordLaunch(fresh.clock.now().addDays(-15));
        fresh.windows.showMarrowHintIfDue();
        SuggestionPanel *panel = fresh.windows.suggestionPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(qobject_cast<MarrowHintView *>(panel->content()), nullptr);
        EXPECT_EQ(fresh.settings.marrowHintLastShown(), std::optional<QDateTime>(fresh.clock.now()));
        if (c.button) {
            QTest::mouseClick(panel->content()->findChild<QPushButton *>(QLatin1String(c.button)), Qt::LeftButton);
        } else {
            fresh.clock.advance(29s);
            // What the advance set off has been handled, and the card is still there.
            ASSERT_TRUE(TestSupport::waitForPostedEvents());
            ASSERT_NE(fresh.windows.suggestionPanel(), nullptr) << "still there before 30 s";
            fresh.clock.advance(1s);
        }
        EXPECT_TRUE(TestSupport::waitUntil([&] { return fresh.windows.suggestionPanel() == nullptr; }));
        EXPECT_EQ(fresh.settings.marrowHintDismissals(), c.dismissals);
        EXPECT_EQ(fresh.settings.marrowLinkOpened(), c.linkOpened);
        EXPECT_EQ(fresh.workspace.transcript(), c.opened);
    }
}

TEST_F(WindowMakersTest, AHintThatCouldNotBeShownIsNotCountedAsShown)
{
    makeHintDue();
    windows.setMarrowHintCardMaker([](std::function<void()>, std::function<void()>) { return std::unique_ptr<QWidget>(); });
    windows.showMarrowHintIfDue();
    EXPECT_EQ(windows.suggestionPanel(), nullptr);
    EXPECT_FALSE(models.settings.marrowHintLastShown().has_value());
    EXPECT_TRUE(models.settings.marrowHintIsDue(models.clock.now()));
}

// Every window opens inside the screen's free area; where its content is taller it scrolls, and
// the footers stay in view. Also run on small screens with a large font (tests/CMakeLists.txt).
TEST_F(WindowMakersTest, EveryWindowOpensInsideTheScreenWithItsFooterInView)
{
    UpdateController updates(models.settings);
    windows.setUpdates(&updates);
    windows.setController(models.link.get());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        WindowKind kind;
        std::function<void()> show;
        const char *footer; // a button that must be in view, if any
    } cases[] = {
        {"settings", WindowKind::settings, [&] { windows.showSettings(SettingsSection::general); }, nullptr},
        {"onboarding", WindowKind::onboarding, [&] { windows.showOnboarding(); }, "onboardingFinish"},
        {"about", WindowKind::about, [&] { windows.showAbout(); }, nullptr},
        {"law lookup", WindowKind::legalLookup, [&] { windows.showLegalLookup(); }, nullptr},
        {"history", WindowKind::history, [&] { windows.showHistory(); }, nullptr},
        {"update", WindowKind::update, [&] { windows.showUpdateWindow(); }, nullptr},
        {"sibling product", WindowKind::marrow, [&] { windows.showMarrow(); }, "close"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        QWidget *view = windows.window(c.kind);
        ASSERT_NE(view, nullptr);
        QWidget *top = view->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        EXPECT_TRUE(room.contains(top->frameGeometry())) << top->x() << "," << top->y() << " " << top->width() << "×"
                                                         << top->height();
        EXPECT_LE(top->height(), room.height() - windowFrameAllowance.top() - windowFrameAllowance.bottom())
            << "room left for the window manager's title bar";
        if (c.footer) {
            auto *button = view->findChild<QPushButton *>(QLatin1String(c.footer));
            ASSERT_NE(button, nullptr);
            const QRect shown(button->mapTo(top, QPoint()), button->size());
            EXPECT_TRUE(top->rect().contains(shown)) << "the footer's button in view";
        }
        top->close();
    }
    windows.setController(nullptr);
    windows.setUpdates(nullptr);
}

TEST_F(WindowMakersTest, AboutWindowIsMadeOnceWithItsTitleAndWidthAndOnlyHidesOnClose)
{
    windows.showAbout();
    QPointer<QWidget> about = windows.window(WindowKind::about);
    ASSERT_NE(qobject_cast<AboutView *>(about.data()), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Über Quillmar"));
    EXPECT_EQ(about->width(), 400);
    // As tall as its wrapped texts need at that width.
    EXPECT_EQ(about->height(), about->hasHeightForWidth() ? about->heightForWidth(about->width()) : about->sizeHint().height());
    EXPECT_TRUE(about->isWindow());
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    about->close();
    EXPECT_FALSE(about->isVisible());
    windows.showAbout();
    EXPECT_EQ(windows.window(WindowKind::about), about.data());
    EXPECT_TRUE(about->isVisible());
}

TEST_F(WindowMakersTest, MarrowWindowClosesThroughTheCoordinatorAndIsKept)
{
    windows.showMarrow();
    QPointer<QWidget> marrow = windows.window(WindowKind::marrow);
    ASSERT_NE(qobject_cast<MarrowView *>(marrow.data()), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(marrow));
    EXPECT_EQ(marrow->windowTitle(), QStringLiteral("Die Marrowgate kennenlernen"));
    EXPECT_EQ(marrow->width(), 460);
    EXPECT_GE(marrow->height(), 360);
    EXPECT_FALSE(marrow->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    QTest::mouseClick(marrow->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    EXPECT_FALSE(marrow->isVisible());
    EXPECT_EQ(windows.window(WindowKind::marrow), marrow.data());
    windows.showMarrow();
    EXPECT_TRUE(marrow->isVisible());
    EXPECT_TRUE(models.workspace.transcript().isEmpty());
}

} // namespace

namespace {

// The driver's present and dismiss open and close the update window, which follows its stage; the
// title-bar close only hides it and tells the driver nothing.
TEST_F(WindowMakersTest, TheUpdateWindowFollowsTheDriver)
{
    UpdateController updates(models.settings);
    windows.setUpdates(&updates);
    const Subscription presenting = updates.presentRequested.subscribe([this] { windows.showUpdateWindow(); });
    const Subscription dismissing = updates.dismissRequested.subscribe([this] { windows.hideUpdateWindow(); });

    updates.checkForUpdates();
    auto *view = qobject_cast<UpdateView *>(windows.window(WindowKind::update));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->width(), UpdateView::fixedWidth);
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("messageDetail"))->text(),
              QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar."));

    view->close();
    EXPECT_EQ(updates.stage().kind, UpdateController::Stage::Kind::failed);
    updates.checkForUpdates();
    EXPECT_TRUE(windows.window(WindowKind::update)->isVisible());

    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    EXPECT_EQ(updates.stage(), UpdateController::Stage::idle());
    EXPECT_TRUE(!windows.window(WindowKind::update) || !windows.window(WindowKind::update)->isVisible());
    windows.setUpdates(nullptr);
}

} // namespace

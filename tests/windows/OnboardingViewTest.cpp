#include "support/TestSupport.h"

#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakeModelDownloader.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/style/BrandHeroView.h"
#include "shell/style/BrandNotice.h"
#include "system/PermissionsManager.h"
#include "windows/OnboardingModel.h"
#include "windows/OnboardingView.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OnboardingViewTest : public ::testing::Test {
protected:
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager{permissions, accessibility, workspace};
    FakeLanguageModel languageModel;
    OnboardingModel model{settings, manager, languageModel};
    OnboardingView view{model, settings, workspace};
    QSignalSpy finished{&view, &OnboardingView::finishRequested};

    QPushButton *button(const QString &name) const { return view.findChild<QPushButton *>(name); }
};

TEST_F(OnboardingViewTest, RowsFollowThePermissionStatesAndTheFooterFollowsThem)
{
    view.show();
    EXPECT_TRUE(button(QStringLiteral("onboardingStep1Button"))->isVisible());
    EXPECT_FALSE(button(QStringLiteral("onboardingStep3Button"))->isVisible()); // trusted already
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("onboardingWarning"))->text(),
              QStringLiteral("Noch nicht alle Freigaben erteilt"));
    EXPECT_EQ(button(QStringLiteral("onboardingFinish"))->text(), QStringLiteral("Später"));

    QTest::mouseClick(button(QStringLiteral("onboardingStep1Button")), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !button(QStringLiteral("onboardingStep1Button"))->isVisible(); }));

    // Granted elsewhere: the next tick shows it.
    permissions.speech = AuthorizationStatus::authorized;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button(QStringLiteral("onboardingFinish"))->text() == QStringLiteral("Fertig"); },
                                       std::chrono::seconds(3)));
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("onboardingWarning"))->isVisible());
    QTest::mouseClick(button(QStringLiteral("onboardingFinish")), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

// A model dropped into the folder turns the step green, and the advice to install one goes too.
TEST_F(OnboardingViewTest, TheSpeechStepsTextFollowsItsState)
{
    const QString advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.");
    permissions.speech = AuthorizationStatus::denied;
    permissions.advice = advice;
    model.refresh();
    view.show();
    auto *detail = view.findChild<QLabel *>(QStringLiteral("onboardingStep2Detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), advice);
    permissions.speech = AuthorizationStatus::authorized;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return detail->text() != advice; }, std::chrono::seconds(3)));
    EXPECT_EQ(detail->text(), model.steps()[1].detail);
}

// The set-up window with the speech step waiting for a model, and a download it can start.
class OnboardingDownloadTest : public ::testing::Test {
protected:
    OnboardingDownloadTest() { permissions.speech = AuthorizationStatus::denied; }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager{permissions, accessibility, workspace};
    FakeLanguageModel languageModel;
    FakeModelDownloader downloader;
    FakeSpeechModels models;
    SpeechModelDownload download{downloader, models, settings, SpeechModelDownload::Machine{9, 16'000'000'000}};
    OnboardingModel model{settings, manager, languageModel, &download};
    OnboardingView view{model, settings, workspace};
};

// The speech step's one button offers the download; the choices, the bar and a failure show in
// the step, never a second offer beside the step's button.
TEST_F(OnboardingDownloadTest, TheSpeechStepOffersTheDownloadWithOneButton)
{
    view.show();
    auto *step = view.findChild<QPushButton *>(QStringLiteral("onboardingStep2Button"));
    auto *ownOffer = view.findChild<QPushButton *>(QStringLiteral("modelDownloadOffer"));
    auto *choices = view.findChild<QWidget *>(QStringLiteral("modelDownloadChoices"));
    auto *progress = view.findChild<QProgressBar *>(QStringLiteral("modelDownloadProgress"));
    ASSERT_TRUE(step && ownOffer && choices && progress);
    EXPECT_EQ(step->text(), QStringLiteral("Modell herunterladen…"));
    EXPECT_FALSE(ownOffer->isVisible());

    QTest::mouseClick(step, Qt::LeftButton);
    EXPECT_TRUE(choices->isVisible());
    EXPECT_FALSE(step->isVisible());
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("modelDownloadStart")), Qt::LeftButton);
    EXPECT_TRUE(progress->isVisible());
    downloader.finish(Problem::because(QStringLiteral("Der Datenträger ist voll.")));
    EXPECT_TRUE(step->isVisible());
    EXPECT_FALSE(ownOffer->isVisible());
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("modelDownloadStatus"))->text(),
              QStringLiteral("Download fehlgeschlagen: Der Datenträger ist voll."));
}

// A failed download's line appears in the speech step wherever the window is scrolled: the
// window brings it into view whole, its first line not under the header.
TEST_F(OnboardingDownloadTest, AFailedDownloadsLineIsScrolledIntoView)
{
    // Short enough that the content scrolls.
    constexpr QSize kShortWindow(620, 420);
    view.resize(kShortWindow);
    view.show();
    auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("onboardingScroll"));
    ASSERT_NE(scroll, nullptr);
    // Pressed wherever the buttons are scrolled to.
    view.findChild<QPushButton *>(QStringLiteral("onboardingStep2Button"))->click();
    view.findChild<QPushButton *>(QStringLiteral("modelDownloadStart"))->click();
    ASSERT_EQ(download.phase(), SpeechModelDownload::Phase::downloading);
    ASSERT_TRUE(TestSupport::waitForPostedEvents());
    // The user reads on below the step while it loads.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    auto *status = view.findChild<QLabel *>(QStringLiteral("modelDownloadStatus"));
    ASSERT_NE(status, nullptr);
    const auto inView = [&] {
        const QRect shown(status->mapTo(scroll->viewport(), QPoint(0, 0)), status->size());
        return status->isVisible() && scroll->viewport()->rect().contains(shown);
    };
    ASSERT_FALSE(inView()) << "the step is above the part in view";

    downloader.finish(Problem::because(QStringLiteral("Der Datenträger ist voll.")));
    EXPECT_EQ(status->text(), QStringLiteral("Download fehlgeschlagen: Der Datenträger ist voll."));
    EXPECT_TRUE(TestSupport::waitUntil(inView)) << "the line is out of view";
}

// At the window's width every row fits: no horizontal scrolling, the texts wrap instead.
TEST_F(OnboardingViewTest, AtTheWindowsWidthNothingScrollsSidewaysAndTheTextsWrap)
{
    view.setFixedSize(620, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("onboardingScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    for (const char *segment : {"onboardingCleanup-none", "onboardingCleanup-rules", "onboardingCleanup-local"}) {
        SCOPED_TRACE(segment);
        QPushButton *shown = button(QLatin1String(segment));
        ASSERT_NE(shown, nullptr);
        const QRect inContent(shown->mapTo(scroll->widget(), QPoint(0, 0)), shown->size());
        EXPECT_LE(inContent.right(), scroll->viewport()->width()) << "cut off at the right";
    }
}

// On a short screen the dark band keeps its texts alone, so that the steps below have room; at the
// window's designed size it is whole.
TEST_F(OnboardingViewTest, TheHeaderShrinksOnAShortScreen)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *hero = view.findChild<BrandHeroView *>();
    ASSERT_NE(hero, nullptr);
    const struct {
        int height;
        bool compact;
    } cases[] = {{720, false}, {480, true}, {720, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        view.setFixedSize(620, c.height);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return hero->height() == hero->sizeHint().height(); }));
        EXPECT_EQ(hero->isCompact(), c.compact);
        EXPECT_EQ(hero->findChild<QWidget *>(QStringLiteral("brandTile"))->isVisibleTo(hero), !c.compact);
        EXPECT_LE(hero->height(), 0.4 * c.height);
        EXPECT_TRUE(hero->findChild<QLabel *>(QStringLiteral("productName"))->isVisibleTo(hero));
    }
}

TEST_F(OnboardingViewTest, ReturnTriggersTheFooterButton)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view) || QTest::qWaitForWindowExposed(&view));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const qsizetype before = finished.count();
        QTest::keyClick(button(QStringLiteral("onboardingStep1Button")), key);
        EXPECT_EQ(finished.count(), before + 1) << key;
    }
}

// The hotkey hint sits on the control background, its corners rounded off rather than framed.
TEST_F(OnboardingViewTest, HotkeyHintBoxIsARoundedControlBackground)
{
    view.show();
    auto *box = view.findChild<QWidget *>(QStringLiteral("onboardingHotkeyBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return box->isVisible() && box->width() > 0; }));
    const QImage drawn = box->grab().toImage();
    const QColor control = box->palette().color(QPalette::Base);
    for (const int y : {0, drawn.height() - 1})
        EXPECT_EQ(QColor(drawn.pixel(drawn.width() / 2, y)).rgb(), control.rgb()) << "no frame line along the edge";
    EXPECT_NE(QColor(drawn.pixel(0, 0)).rgb(), control.rgb()) << "the corner is rounded off";
}

TEST_F(OnboardingViewTest, TheCleanupPickerWritesTheChoiceAndTheTextsFollow)
{
    view.show();
    QTest::mouseClick(button(QStringLiteral("onboardingCleanup-none")), Qt::LeftButton);
    EXPECT_EQ(settings.cleanupMode(), CleanupMode::none);
    EXPECT_TRUE(settings.hasChosenCleanupMode());
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("onboardingSummary"))->text(), shortSummary(CleanupMode::none));
    EXPECT_EQ(view.findChild<BrandNotice *>(QStringLiteral("onboardingEffective"))->text(),
              EnhancementCoordinator::effectiveDescription(CleanupMode::none, languageModel));
    // A change made elsewhere selects its segment.
    settings.cleanupMode = CleanupMode::rules;
    EXPECT_TRUE(button(QStringLiteral("onboardingCleanup-rules"))->isChecked());
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("onboardingHotkey"))->text().contains(settings.hotkey().displayName()));
}

TEST_F(OnboardingViewTest, WithoutASettingsProgramTheRowSaysWhatToDo)
{
    permissions.microphone = AuthorizationStatus::denied;
    permissions.settingsAvailable = false;
    model.refresh();
    view.show();
    QTest::mouseClick(button(QStringLiteral("onboardingStep1Button")), Qt::LeftButton);
    auto *hint = view.findChild<BrandNotice *>(QStringLiteral("onboardingHint"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), PermissionsManager::settingsHint(PermissionsManager::SettingsPane::microphone));
}

// A desktop that lacks a need says so beside the steps; once a route serves it, the block goes.
TEST_F(OnboardingViewTest, TheNeedsThisDesktopLacksShowInOneBlock)
{
    DesktopReport desktop{QStringLiteral("GNOME (Wayland)"),
                          {{DesktopReport::paste, QStringLiteral("Mutter-Fernsteuerung"), {}},
                           {DesktopReport::frontmost, {}, QStringLiteral("Für Wayland-Programme unbekannt")}}};
    model.readDesktopFrom([&desktop] { return desktop; });
    view.show();
    auto *gaps = view.findChild<BrandNotice *>(QStringLiteral("onboardingDesktopGaps"));
    ASSERT_NE(gaps, nullptr);
    EXPECT_TRUE(gaps->isVisible());
    EXPECT_EQ(gaps->text(), model.desktopGaps());
    EXPECT_TRUE(gaps->text().contains(QStringLiteral("Für Wayland-Programme unbekannt")));
    desktop.needs[1] = {DesktopReport::frontmost, QStringLiteral("sway-IPC"), {}};
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !gaps->isVisible(); }, std::chrono::seconds(3)));
}

} // namespace

#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include "ShellFixture.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopWindows.h"
#include "support/TrayHost.h"
#include "support/XTestPointer.h"

#include "shell/panels/OverlayMetrics.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/tray/StatusItemController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto trayTimeout = 10s;

TEST(ShellDesktop, TrayItemIsEmbeddedByTheHostAndFollowsThePhase)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::xtest}))
        GTEST_SKIP() << *why;
    TrayHost host;
    if (!host.start())
        GTEST_SKIP() << "no tray host (trayer) could be started";

    ShellModels models;
    StatusItemController status(*models.link, models.settings, models.windows, models.permissions);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !status.statusItem().geometry().isEmpty(); }, trayTimeout))
        << "the host never embedded the item";
    const QRect item = status.statusItem().geometry();
    EXPECT_LT(item.top(), TrayHost::height) << "inside the tray along the top edge";
    // The first values arrive on a later turn of the event loop.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return status.statusItem().toolTip() == QStringLiteral("Quillmar – Bereit"); }));

    models.controller.phase = DictationPhase::recording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status.statusItem().toolTip() == QStringLiteral("Quillmar – Aufnehmen"); }));
    EXPECT_EQ(status.iconSymbol(), QStringLiteral("mic.fill"));
    EXPECT_TRUE(status.statusItem().isVisible());

    // A right click on the item opens its menu; choosing "Aufnahme stoppen" reaches the controller.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status.menuModel().items.size() > 4
                                                  && status.menuModel().items[3].title == QStringLiteral("Aufnahme stoppen"); }));
    // The host reports the place before it has mapped the item there; a click before lands on the
    // host's own window.
    const qint64 self = QCoreApplication::applicationPid();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const std::vector<QRect> shown = DesktopWindows::viewableWindowsOf(self);
        return std::find(shown.begin(), shown.end(), status.statusItem().geometry()) != shown.end();
    }, trayTimeout)) << "the item is not on screen where it says";
    ASSERT_TRUE(XTestPointer::click(status.statusItem().geometry().center(), XTestPointer::Button::right));
    QMenu &menu = status.menu();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu.isVisible(); }, trayTimeout)) << "the menu did not open";
    QAction *stop = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Aufnahme stoppen"))
            stop = action;
    }
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(XTestPointer::click(menu.mapToGlobal(menu.actionGeometry(stop).center()), XTestPointer::Button::left));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return models.controller.transcript == QStringList{QStringLiteral("toggleDictation")}; }))
        << models.controller.transcript.join(u',').toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !menu.isVisible(); }));
}

TEST(ShellDesktop, OverlayAppearsAtTheBottomCentreWithoutTakingTheFocus)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::activeWindowIs(target.window()); }, 10s));

    ShellModels models;
    models.windows.setController(models.link.get());
    models.controller.phase = DictationPhase::recording();
    models.windows.showOverlay();
    OverlayPanel *panel = models.windows.overlayPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = panel->frameGeometry();
    EXPECT_EQ(frame.width(), OverlayMetrics::width);
    EXPECT_EQ(frame.center().x(), area.center().x()) << "horizontally centred";
    EXPECT_EQ(frame.y() + frame.height(), area.y() + area.height() - OverlayMetrics::bottomInset);

    // The window the user dictates into keeps the focus, also after the overlay grows.
    models.controller.livePartialText = QStringLiteral("guten morgen");
    // Grown as the X server sees it: the window manager has placed the larger window.
    auto *live = panel->findChild<QLabel *>(QStringLiteral("liveText"));
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return live->isVisible() && live->text() == QStringLiteral("guten morgen")
            && panel->frameGeometry().height() > frame.height();
    })) << "the overlay did not grow for the live text";
    EXPECT_TRUE(DesktopWindows::activeWindowIs(target.window()));
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_EQ(panel->frameGeometry().bottom(), frame.bottom());

    models.windows.hideOverlay();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !panel->isVisible(); }));
    models.windows.setController(nullptr);
}

} // namespace

#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include "ShellFixture.h"
#include "support/XTestPointer.h"

#include "shell/OverlayMetrics.h"
#include "shell/OverlayPanel.h"
#include "shell/StatusItemController.h"

#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto trayTimeout = 10s;

// An XEmbed tray host along the top edge, stopped when the test ends.
class TrayHost {
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                  QStringLiteral("right"), QStringLiteral("--widthtype"),
                                                  QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                                                  QStringLiteral("--height"), QStringLiteral("24"),
                                                  QStringLiteral("--transparent"), QStringLiteral("false")});
        if (!m_process.waitForStarted())
            return false;
        return TestSupport::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, trayTimeout);
    }
    ~TrayHost()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
};

bool activeWindowIs(quint64 window)
{
    return DesktopHarness::rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW"))
        .contains(QStringLiteral("0x") + QString::number(window, 16));
}

TEST(ShellDesktop, TrayItemIsEmbeddedByTheHostAndFollowsThePhase)
{
    if (!DesktopHarness::inside())
        GTEST_SKIP() << "needs the desktop harness";
    TrayHost host;
    if (!host.start())
        GTEST_SKIP() << "no tray host (trayer) could be started";

    ShellModels models;
    StatusItemController status(*models.link, models.settings, models.windows, models.permissions);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !status.statusItem().geometry().isEmpty(); }, trayTimeout))
        << "the host never embedded the item";
    const QRect item = status.statusItem().geometry();
    EXPECT_LT(item.top(), 24) << "inside the tray along the top edge";
    // The first values arrive on a later turn of the event loop.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return status.statusItem().toolTip() == QStringLiteral("Quillmar – Bereit"); }));

    models.controller.phase = DictationPhase::recording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status.statusItem().toolTip() == QStringLiteral("Quillmar – Aufnehmen"); }));
    EXPECT_EQ(status.iconSymbol(), QStringLiteral("mic.fill"));
    EXPECT_TRUE(status.statusItem().isVisible());

    // A right click on the item opens its menu; choosing "Aufnahme stoppen" reaches the controller.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status.menuModel().items.size() > 4
                                                  && status.menuModel().items[3].title == QStringLiteral("Aufnahme stoppen"); }));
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
    if (!DesktopHarness::inside())
        GTEST_SKIP() << "needs the desktop harness";
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return activeWindowIs(target.window()); }, 10s));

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
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(activeWindowIs(target.window()));
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_EQ(panel->frameGeometry().bottom(), frame.bottom());

    models.windows.hideOverlay();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !panel->isVisible(); }));
    models.windows.setController(nullptr);
}

} // namespace

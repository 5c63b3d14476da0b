// The tray's row of the desktop's routes on the X11 test desktop, followed while tray hosts come
// and go: an XEmbed tray (trayer) and a StatusNotifier host on the session bus. Qt takes one kind
// of tray for its run as it makes its first icon; at every step the row says whether Qt's icon is
// shown.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/routes/DesktopRoutes.h"
#include "platform/linux/workspace/WorkspaceLinux.h"

#include "support/DesktopNeeds.h"
#include "support/DesktopWindows.h"
#include "support/StatusNotifierHost.h"
#include "support/TestSupport.h"
#include "support/TrayHost.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QSystemTrayIcon>

#include <memory>

using namespace std::chrono_literals;

namespace {

// trayer takes the selection, and a host's arrival goes over the bus, a while after they start.
constexpr auto kFollowTimeout = 10s;

const QString kNoTray = QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem "
                                       "Anwendungsmenü) öffnet die Einstellungen");
const QString kCameLater = QStringLiteral("Kam erst nach Quillmar: das Symbol erscheint dort ab dem "
                                          "nächsten Programmstart; bis dahin öffnet ein zweiter Start die Einstellungen");

class TrayRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
            GTEST_SKIP() << *why;
    }

    // The routes first, as the program makes them before its tray icon; then the icon.
    void makeRoutesAndIcon()
    {
        routes = std::make_unique<DesktopRoutes>(DesktopRoutes::Session{false, QStringLiteral("openbox"), SwaySession()},
                                                 [] { return false; },
                                                 DesktopRoutes::Notes{[this](const QString &line) { lines << line; }, {}});
        workspace = routes->makeWorkspace(accessibility);
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::darkBlue);
        icon = std::make_unique<QSystemTrayIcon>(QIcon(pixmap));
        icon->show();
    }

    struct Step {
        const char *what;
        bool xembed;
        bool statusNotifier;
        // The route serving, empty for none; what the row says is missing.
        QString route;
        QString missing;
    };

    // shown: whether Qt's icon is in a tray now, as the tray host sees it.
    void follow(const Step &step, const std::function<bool()> &shown)
    {
        SCOPED_TRACE(step.what);
        if (step.xembed)
            ASSERT_TRUE(tray.start()) << "trayer did not start";
        else
            tray.stop();
        if (step.statusNotifier)
            ASSERT_TRUE(host.start()) << "the watcher's name is taken";
        else
            host.stop();
        const auto row = [&] { return routes->report(accessibility).need(DesktopReport::tray); };
        EXPECT_TRUE(TestSupport::waitUntil([&] { return row().route == step.route && row().missing == step.missing; },
                                           kFollowTimeout))
            << row().summary().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return shown() == !step.route.isEmpty(); }, kFollowTimeout))
            << "the icon is " << (shown() ? "" : "not ") << "in a tray";
    }

    QStringList lines;
    AccessibilityAtspi accessibility;
    std::unique_ptr<DesktopRoutes> routes;
    std::unique_ptr<WorkspaceLinux> workspace;
    std::unique_ptr<QSystemTrayIcon> icon;
    TrayHost tray;
    StatusNotifierHost host;

    void TearDown() override
    {
        icon.reset();
        workspace.reset();
        routes.reset();
    }
};

} // namespace

// Without a StatusNotifier host at the start Qt docks its icon in an XEmbed tray for the whole run:
// a host that comes later never shows it, and the row says so.
TEST_F(TrayRoutesTest, AnXEmbedTrayServesWhileItRunsAndALaterStatusNotifierHostDoesNot)
{
    makeRoutesAndIcon();
    EXPECT_EQ(lines.value(1), QStringLiteral("Infobereich: keiner – Kein Infobereich gefunden (StatusNotifier-Host: "
                                             "keiner auf dem Sitzungsbus; XEmbed-Infobereich: keiner)"));
    const Step steps[] = {
        {"nothing yet", false, false, {}, kNoTray},
        {"an XEmbed tray comes", true, false, QStringLiteral("XEmbed-Infobereich"), {}},
        {"a StatusNotifier host comes beside it", true, true, QStringLiteral("XEmbed-Infobereich"), {}},
        {"the XEmbed tray goes", false, true, {}, kCameLater},
        {"the host goes too", false, false, {}, kNoTray},
        {"an XEmbed tray comes again", true, false, QStringLiteral("XEmbed-Infobereich"), {}},
    };
    // An icon docked in an XEmbed tray has the place the tray gave it.
    const auto docked = [&] { return !icon->geometry().isEmpty(); };
    for (const Step &step : steps)
        ASSERT_NO_FATAL_FAILURE(follow(step, docked));
    EXPECT_TRUE(host.items().isEmpty()) << "Qt never went to the StatusNotifier host";
    EXPECT_TRUE(lines.contains(QStringLiteral("Infobereich: XEmbed-Infobereich"))) << lines.join(u'\n').toStdString();
}

// With a StatusNotifier host at the start Qt registers its icon there, again with each new watcher,
// and never docks it in an XEmbed tray.
TEST_F(TrayRoutesTest, AStatusNotifierHostAtTheStartServesWhileItRuns)
{
    ASSERT_TRUE(host.start());
    makeRoutesAndIcon();
    EXPECT_EQ(lines.value(1), QStringLiteral("Infobereich: StatusNotifier-Host"));
    const Step steps[] = {
        {"the host at the start", false, true, QStringLiteral("StatusNotifier-Host"), {}},
        {"the host goes", false, false, {}, kNoTray},
        {"an XEmbed tray comes", true, false, {}, kNoTray},
        {"the host comes back", true, true, QStringLiteral("StatusNotifier-Host"), {}},
    };
    // Registered with the watcher that runs now: each new watcher gets the icon again.
    bool watcherUp = true;
    qsizetype registeredBefore = 0;
    const auto withTheHost = [&] { return watcherUp && host.items().size() > registeredBefore; };
    for (const Step &step : steps) {
        if (step.statusNotifier && !watcherUp)
            registeredBefore = host.items().size();
        watcherUp = step.statusNotifier;
        ASSERT_NO_FATAL_FAILURE(follow(step, withTheHost));
        EXPECT_TRUE(DesktopWindows::viewableWindowsOf(QCoreApplication::applicationPid()).empty())
            << "the icon never docks in the XEmbed tray";
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return host.items().size() == 2; }, kFollowTimeout))
        << "the icon registered with each watcher: " << host.items().join(u',').toStdString();
}

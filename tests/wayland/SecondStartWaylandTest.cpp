// The program on a Wayland desktop without a tray — none of the test desktops runs a
// StatusNotifier host, as sway without a tray bar, KWin without Plasma's panel and GNOME Shell
// without an AppIndicator extension do not: the log says there is none, and starting the program
// again opens the running copy's settings, where the user finds the way in.

#include "app/AppSettings.h"
#include "platform/core/SettingsDomain.h"

#include "support/DesktopNeeds.h"
#include "SwayFocus.h"
#include "support/DesktopHarness.h"
#include "support/DesktopWindows.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// As the desktop's menu starts it: Qt chooses its platform itself.
void startAsFromTheMenu(QProcess &process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLMAR_PROGRAM), {});
}

} // namespace

TEST(SecondStartWayland, WithoutATrayASecondStartOpensTheSettings)
{
    const QString desktop = qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP");
    if (desktop.isEmpty())
        GTEST_SKIP() << "not running inside scripts/with-wayland-desktop";
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    {
        const auto domain = AppSettings::openStandardDomain();
        AppSettings settings(*domain);
        settings.hasCompletedOnboarding = true;
        settings.updateLawsAutomatically = false;
        settings.checkForUpdatesAtLaunch = false;
    }
    LogReader::clear();

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    startAsFromTheMenu(program);
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            ::kill(pid_t(program.processId()), SIGTERM);
            if (!program.waitForFinished(20000))
                program.kill();
        }
    });
    const QString noTray = QStringLiteral("[desktop] Infobereich: keiner – Kein Infobereich gefunden");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return LogReader::text().contains(noTray); }, 30s))
        << LogReader::text().toStdString();

    QProcess second;
    startAsFromTheMenu(second);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20s))
        << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()),
              QStringLiteral("Quillmar läuft bereits und zeigt jetzt seine Einstellungen.\n"));
    // The windows are X11 ones through Xwayland.
    const QString settingsTitle = QStringLiteral("Quillmar – Einstellungen");
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return DesktopWindows::viewableWindowTitlesOf(program.processId()).contains(settingsTitle); }, 20s))
        << DesktopWindows::viewableWindowTitlesOf(program.processId()).join(u',').toStdString();
    // sway gives a new window the focus; KWin and GNOME keep their own rules for a window that
    // comes without the user's click.
    if (desktop == QLatin1String("sway")) {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return swayFocusedProcess() == program.processId(); }, 10s))
            << "the settings are not in front";
    }
    EXPECT_EQ(program.state(), QProcess::Running) << "the first copy runs on";
}

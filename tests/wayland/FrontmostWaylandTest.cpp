// Which program is in front on a Wayland desktop, as the dictation context and the lookup's
// "insert at the cursor" need it: each desktop's source names gedit, a Qt program and a terminal
// by their desktop entries, and brings the previous program back after one of our own windows
// took the focus. The test itself runs on Xwayland, as the program does; the programs it starts
// are native Wayland clients.
//
// GNOME tells no client which window is in front: there the accessibility bus answers for the
// programs that mark their active window on it (Qt ones), and nothing can be brought forward.
// GTK 3 programs (gedit, sakura) and foot mark none there: they stay unknown.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/atspi/ActiveWindowsAtspi.h"
#include "platform/linux/kwin/ActiveWindowsKWin.h"
#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "text/ContextDetector.h"

#include "TestKeyboards.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdio>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QString kTargetEntry = QStringLiteral("quillmar-desktop-target");
const QString kTargetName = QStringLiteral("Prüfprogramm");
const char *const kGnomeGtkUnseen =
    "on GNOME only the accessibility bus answers, and GTK 3 programs and foot mark no active window there";

// A program the test started, ended with the test.
struct Started {
    QProcess process;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }
    bool start(const QString &program, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    qint32 pid() const { return qint32(process.processId()); }
};

class FrontmostWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP");
        if (desktop.isEmpty())
            GTEST_SKIP() << "not running inside scripts/with-wayland-desktop";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "the test runs on Xwayland, as the program";
        // The programs it starts are Wayland clients.
        qputenv("QT_QPA_PLATFORM", "wayland");
        // The Qt program's desktop entry, where the desktop entries are looked up.
        ASSERT_TRUE(dataHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QDir().mkpath(dataHome.filePath(QStringLiteral("applications")));
        QFile entry(dataHome.filePath(QStringLiteral("applications/") + kTargetEntry + QStringLiteral(".desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\nName=" + kTargetName + "\nExec=true\n").toUtf8());
        entry.close();

        QElapsedTimer made;
        made.start();
        workspace = std::make_unique<WorkspaceLinux>(source(), std::make_unique<ActiveWindowX11>());
        measured("source made", made.nsecsElapsed());
        ASSERT_TRUE(workspace->isAvailable()) << "no source of the active window on " << desktop.toStdString();
    }

    static void measured(const char *what, qint64 ns)
    {
        std::printf("[ MEASURED ] %s: %.2f ms\n", what, double(ns) / 1e6);
        std::fflush(stdout);
    }

    // The source the program chooses on this desktop.
    std::unique_ptr<ActiveWindows> source()
    {
        if (desktop == QLatin1String("sway")) {
            auto sway = std::make_unique<ActiveWindowsSway>(SwaySession::fromEnvironment());
            const Problem problem = QCoro::waitFor(sway->open());
            EXPECT_FALSE(problem) << problem.reason().toStdString();
            return sway;
        }
        if (desktop == QLatin1String("kwin")) {
            auto kwin = std::make_unique<ActiveWindowsKWin>(QDBusConnection::sessionBus());
            const Problem problem = QCoro::waitFor(kwin->open());
            EXPECT_FALSE(problem) << problem.reason().toStdString();
            return kwin;
        }
        return std::make_unique<ActiveWindowsAtspi>(accessibility);
    }

    // Waits until the frontmost program is the one the condition wants; the last answer.
    std::optional<RunningApplication> frontmostUntil(const std::function<bool(const RunningApplication &)> &wanted)
    {
        std::optional<RunningApplication> front;
        TestSupport::waitUntil([&] {
            if (desktop == QLatin1String("gnome-shell"))
                leaveGnomeOverview();
            front = workspace->frontmostApplication();
            return front && wanted(*front);
        }, 20s);
        return front;
    }
    std::optional<RunningApplication> frontmostUntil(const QString &id)
    {
        return frontmostUntil([&id](const RunningApplication &app) { return app.bundleIdentifier == id; });
    }

    static std::string describe(const std::optional<RunningApplication> &app)
    {
        if (!app)
            return "(none)";
        return QStringLiteral("%1 [%2] pid %3%4")
            .arg(app->localizedName.value_or(QStringLiteral("?")), app->bundleIdentifier.value_or(QStringLiteral("?")))
            .arg(app->processIdentifier)
            .arg(app->isTerminal ? QStringLiteral(" terminal") : QString())
            .toStdString();
    }

    QString desktop;
    QTemporaryDir dataHome;
    AccessibilityAtspi accessibility;
    std::unique_ptr<WorkspaceLinux> workspace;
};

} // namespace

TEST_F(FrontmostWayland, TheDictationContextNamesGedit)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
        GTEST_SKIP() << "gedit is not installed";
    if (desktop == QLatin1String("gnome-shell"))
        GTEST_SKIP() << kGnomeGtkUnseen;
    Started gedit;
    ASSERT_TRUE(gedit.start(QStringLiteral("gedit"), {QStringLiteral("--new-window")}));
    const auto front = frontmostUntil(QStringLiteral("org.gnome.gedit"));
    ASSERT_TRUE(front && front->bundleIdentifier == QStringLiteral("org.gnome.gedit")) << describe(front);
    EXPECT_FALSE(front->isTerminal);
    EXPECT_GT(front->processIdentifier, 0);

    QElapsedTimer asked;
    asked.start();
    (void)workspace->frontmostApplication();
    measured("frontmostApplication", asked.nsecsElapsed());

    ContextDetector detector{*workspace, accessibility};
    const DictationContext context = detector.capture();
    EXPECT_EQ(context.bundleIdentifier, QStringLiteral("org.gnome.gedit")) << context.summary().toStdString();
}

TEST_F(FrontmostWayland, TheDictationContextNamesAQtProgramByItsEntry)
{
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")}));
    const auto front = frontmostUntil(kTargetEntry);
    ASSERT_TRUE(front && front->bundleIdentifier == kTargetEntry) << describe(front);
    EXPECT_EQ(front->localizedName, kTargetName);
    EXPECT_EQ(front->processIdentifier, qint32(target.pid()));
    EXPECT_FALSE(front->isTerminal);
}

TEST_F(FrontmostWayland, ATerminalIsNamedOne)
{
    // foot dies of SIGFPE on KWin's virtual output; sakura, a GTK terminal, stands in there.
    const QString terminal = desktop == QLatin1String("sway") ? QStringLiteral("foot") : QStringLiteral("sakura");
    if (QStandardPaths::findExecutable(terminal).isEmpty())
        GTEST_SKIP() << terminal.toStdString() << " is not installed";
    if (desktop == QLatin1String("gnome-shell"))
        GTEST_SKIP() << kGnomeGtkUnseen;
    Started program;
    ASSERT_TRUE(program.start(terminal));
    const auto front = frontmostUntil([&](const RunningApplication &app) { return app.processIdentifier == program.pid(); });
    ASSERT_TRUE(front && front->processIdentifier == program.pid()) << describe(front);
    EXPECT_TRUE(front->isTerminal) << describe(front);
    EXPECT_EQ(front->bundleIdentifier, terminal) << describe(front);
}

// The lookup's "insert at the cursor": our window took the focus; the program before it comes back.
TEST_F(FrontmostWayland, ThePreviousProgramComesBackAfterOurWindowTookTheFocus)
{
    if (desktop == QLatin1String("gnome-shell"))
        GTEST_SKIP() << "GNOME lets no client bring another program's window forward";
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")}));
    const auto before = frontmostUntil(kTargetEntry);
    ASSERT_TRUE(before && before->bundleIdentifier == kTargetEntry) << describe(before);

    QWidget ours;
    ours.setWindowTitle(QStringLiteral("Nachschlagen"));
    ours.resize(300, 200);
    ours.show();
    ours.activateWindow();
    const qint32 ownPid = qint32(QCoreApplication::applicationPid());
    std::optional<RunningApplication> front;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        front = workspace->frontmostApplication();
        return front && front->processIdentifier == ownPid;
    }, 20s)) << "our window did not come forward: " << describe(front);

    const auto other = workspace->lastOtherApplication();
    ASSERT_TRUE(other) << "the previous program was not followed";
    EXPECT_EQ(other->bundleIdentifier, kTargetEntry) << describe(other);
    QElapsedTimer activation;
    activation.start();
    EXPECT_TRUE(QCoro::waitFor(workspace->activate(*other)));
    measured("activate", activation.nsecsElapsed());
    EXPECT_EQ(workspace->frontmostApplication(), other) << describe(workspace->frontmostApplication());
    EXPECT_TRUE(target.focus(QStringLiteral("line"))) << "the program's own focus is back";
}

TEST_F(FrontmostWayland, KWinsScriptIsGoneWhenTheWorkspaceEnds)
{
    if (desktop != QLatin1String("kwin"))
        GTEST_SKIP() << "only KWin runs a script of ours";
    const QString plugin = QStringLiteral("quillmar-active-window-") + QString::number(QCoreApplication::applicationPid());
    const auto loaded = [&plugin] {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                           QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("isScriptLoaded"))
            << plugin);
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    };
    const auto scriptFiles = [] {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("quillmar-kwin-*")}, QDir::Files);
    };
    EXPECT_TRUE(loaded());
    ASSERT_EQ(scriptFiles().size(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(QDir::tempPath()).filePath(scriptFiles().first())).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by its owner only";
    workspace.reset();
    EXPECT_FALSE(loaded());
    EXPECT_TRUE(scriptFiles().isEmpty());
}

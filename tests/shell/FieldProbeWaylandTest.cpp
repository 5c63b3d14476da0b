// The field probe on each Wayland test desktop, through the real AT-SPI backend and the real
// workspace: gedit and a Qt field, each focused and holding a known text, read as "lesbar" with
// the text's start. The countdown runs on a test clock, so no run waits its 8 s.

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "shell/selftest/FieldProbe.h"
#include "system/PermissionsManager.h"

#include "shell/SelfTestSupport.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"
#include "wayland/TestKeyboards.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

const QString kCategory = QStringLiteral("feldprobe");
// Umlauts and a line break: the read-out shows both as they are, the break as "⏎".
const QString kText = QStringLiteral("Grüße an das Betreuungsgericht\nZweite Zeile");
const QString kReadable = QStringLiteral("ERGEBNIS: Feld ist lesbar. Die Korrekturbeobachtung funktioniert hier.");

bool onDesktop(const char *desktop)
{
    return qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP") == QLatin1String(desktop);
}

// A process the test started and ends with itself.
struct Stopped {
    QProcess &process;
    ~Stopped()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

class FieldProbeWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QUILLMAR_WAYLAND_DESKTOP"))
            GTEST_SKIP() << "not running inside scripts/with-wayland-desktop";
        ASSERT_TRUE(accessibility.isProcessTrusted());
        // A headless compositor focuses no window while it has no keyboard at all.
        keyboard = desktopKeyboard();
        ASSERT_TRUE(keyboard->started());
    }

    // One probe through its countdown; its log entries.
    QStringList probeOnce()
    {
        SelfTestSupport::clearLog();
        bool done = false;
        [](FieldProbe &probe, bool &done) -> QCoro::Task<> {
            co_await probe.run();
            done = true;
        }(probe, done);
        clock.advance(FieldProbe::countdown * 1s);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }, 30s));
        return SelfTestSupport::entries(kCategory);
    }

    // Probes until the field reads (a new window takes a moment to be active on the bus); the
    // last run's entries.
    QStringList probeUntilReadable()
    {
        QStringList entries;
        TestSupport::waitUntil([&] {
            if (onDesktop("gnome-shell"))
                leaveGnomeOverview();
            entries = probeOnce();
            return entries.contains(kReadable);
        }, 30s);
        return entries;
    }

    static void expectReadable(const QStringList &entries)
    {
        const QString joined = entries.join(QLatin1Char('\n'));
        EXPECT_TRUE(entries.contains(kReadable)) << joined.toStdString();
        // The whole text from its start, its break shown as "⏎".
        EXPECT_TRUE(entries.contains(QStringLiteral("AT-SPI-Text (ganzer Inhalt): lesbar, %1 Zeichen, beginnt mit „%2…“")
                                         .arg(kText.size())
                                         .arg(kText.left(24).replace(QLatin1Char('\n'), QStringLiteral("⏎")))))
            << joined.toStdString();
    }

    std::unique_ptr<TestKeyboard> keyboard;
    AccessibilityAtspi accessibility;
    // The field is found through the accessibility bus alone; which program is in front is the
    // frontmost tests' concern, so the X11 source (Xwayland windows only) is enough here.
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    FakePermissions permissionStore;
    PermissionsManager permissions{permissionStore, accessibility, workspace};
    FakeClock clock;
    FieldProbe probe{accessibility, permissions, workspace, clock};
};

TEST_F(FieldProbeWayland, readsGedit)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
        GTEST_SKIP() << "gedit is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bericht.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kText.toUtf8());
    }
    QProcess gedit;
    Stopped stopGedit{gedit};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    gedit.setProcessEnvironment(environment);
    gedit.start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), path});
    ASSERT_TRUE(gedit.waitForStarted(5000));
    const QStringList entries = probeUntilReadable();
    RecordProperty("probe", entries.join(QLatin1Char('\n')).toStdString());
    expectReadable(entries);
}

TEST_F(FieldProbeWayland, readsAQtField)
{
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("text")}));
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), kText));
    if (onDesktop("gnome-shell"))
        leaveGnomeOverview();
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    const QStringList entries = probeUntilReadable();
    RecordProperty("probe", entries.join(QLatin1Char('\n')).toStdString());
    expectReadable(entries);
}

} // namespace

// The paste keystroke on a real Wayland desktop: KWin through the RemoteDesktop portal, GNOME
// through Mutter's remote desktop. Text on the clipboard, gedit (GTK 3) and a Qt 6 field in front,
// the keys posted, and the text read back from the field. Each program runs inside
// scripts/with-wayland-desktop with the desktop its test name says.

#include "TestKeyboards.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/gnome/KeyPosterMutter.h"
#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"

#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kTries = 20;

bool onDesktop(const char *name)
{
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
        && qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String(name));
}

// Milliseconds, for the report: median and largest.
std::string summary(std::vector<double> times)
{
    if (times.empty())
        return "none";
    std::sort(times.begin(), times.end());
    return QStringLiteral("median %1 ms, max %2 ms, n=%3")
        .arg(times[times.size() / 2], 0, 'f', 1)
        .arg(times.back(), 0, 'f', 1)
        .arg(times.size())
        .toStdString();
}

// The clipboard of the desktop, set from outside the focused program as the program sets it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool set(const QString &text) = 0;
};

// KWin: a data-control source (wl-copy); the type named, since wl-copy's own guess came out
// unreadable for the other clients.
class WaylandClipboard final : public Clipboard {
public:
    ~WaylandClipboard() override { stop(); }
    bool set(const QString &text) override
    {
        stop();
        m_copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--type"),
                                                QStringLiteral("text/plain"), text});
        return m_copy.waitForStarted(5000) && TestSupport::waitUntil([&] {
                   QProcess paste;
                   paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
                   return paste.waitForFinished(2000) && QString::fromUtf8(paste.readAllStandardOutput()) == text;
               }, 5s);
    }

private:
    void stop()
    {
        if (m_copy.state() == QProcess::NotRunning)
            return;
        m_copy.terminate();
        m_copy.waitForFinished(2000);
    }
    QProcess m_copy;
};

// GNOME: the X11 CLIPBOARD through Xwayland, which mutter hands to Wayland clients. Owned by a
// GTK program on X11 (tests/desktop/x11-clipboard): mutter took no text from PasteboardX11.
class XwaylandClipboard final : public Clipboard {
public:
    ~XwaylandClipboard() override { stop(); }
    static QString program()
    {
#ifdef QUILLMAR_X11_CLIPBOARD
        return QStringLiteral(QUILLMAR_X11_CLIPBOARD);
#else
        return {};
#endif
    }
    bool set(const QString &text) override
    {
        stop();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        m_owner.setProcessEnvironment(environment);
        m_owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_owner.start(program(), {text});
        return m_owner.waitForStarted(5000)
            && TestSupport::waitUntil([&] { return m_owner.canReadLine() || m_owner.state() == QProcess::NotRunning; }, 10s)
            && m_owner.readLine().trimmed() == "ready";
    }

private:
    void stop()
    {
        if (m_owner.state() == QProcess::NotRunning)
            return;
        m_owner.closeWriteChannel();
        if (!m_owner.waitForFinished(3000)) {
            m_owner.kill();
            m_owner.waitForFinished(3000);
        }
    }
    QProcess m_owner;
};

// gedit 43 (GTK 3) on Wayland, its text read through AT-SPI.
class Gedit {
public:
    ~Gedit()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty(); }
    // `front` brings a new window forward where the desktop does not do so by itself.
    bool start(const AccessibilityAtspi &accessibility, const std::function<void()> &front)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), QStringLiteral("--new-window")});
        if (!m_process.waitForStarted(5000))
            return false;
        // Its text view has the focus once the window is in front.
        return TestSupport::waitUntil([&] {
            front();
            return focusedView(accessibility) != nullptr;
        }, 20s);
    }
    AccessibleElementRef focusedView(const AccessibilityAtspi &accessibility) const
    {
        const AccessibleElementRef element = accessibility.focusedElement().valueOr(nullptr);
        if (!element || accessibility.process(element).valueOr(0) != qint32(m_process.processId()))
            return nullptr;
        return element;
    }
    QString text(const AccessibilityAtspi &accessibility) const
    {
        const AccessibleElementRef view = focusedView(accessibility);
        return view ? accessibility.text(view).valueOr(QString()) : QString();
    }

private:
    QProcess m_process;
};

class KeyPosterWaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "not inside scripts/with-wayland-desktop";
    }

    // Pastes into the Qt field `kTries` times, each a new text, and into gedit; reports the times.
    // `front` brings a new window forward where the desktop does not do so by itself.
    void pastesIntoAQtFieldAndGedit(KeyPoster &poster, Clipboard &clipboard, const std::function<void()> &front = [] {})
    {
        // One text for every try, put there once: the keys are under test here, not how soon a
        // desktop hands a new clipboard text on (mutter's bridge from X11 takes a moment).
        const QString text = QStringLiteral("§ 1814 BGB ");
        ASSERT_TRUE(clipboard.set(text)) << "the clipboard";
        std::vector<double> qtTimes, geditTimes;
        {
            DesktopTarget target;
            ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")})) << "the Qt field";
            front();
            ASSERT_TRUE(target.focus(QStringLiteral("line")));
            int arrived = 0;
            for (int i = 0; i < kTries; ++i) {
                // Emptied first, so only a paste of this try can bring the text back.
                ASSERT_TRUE(target.setValue(QStringLiteral("line"), QString()));
                QElapsedTimer clock;
                clock.start();
                const Problem posted = QCoro::waitFor(poster.postPaste(KeyPoster::PasteKeys::controlV));
                ASSERT_FALSE(posted) << posted.reason().toStdString();
                if (target.waitForValue(QStringLiteral("line"), text, 3s)) {
                    ++arrived;
                    qtTimes.push_back(clock.nsecsElapsed() / 1e6);
                }
            }
            EXPECT_EQ(arrived, kTries) << "pastes that reached the Qt field";
        }
        if (!Gedit::installed()) {
            std::cout << "gedit is not installed: only the Qt field was tried\n";
        } else {
            AccessibilityAtspi accessibility;
            Gedit gedit;
            ASSERT_TRUE(gedit.start(accessibility, front)) << "gedit's text view in front";
            QString expected;
            int arrived = 0;
            for (int i = 0; i < kTries; ++i) {
                expected += text;
                QElapsedTimer clock;
                clock.start();
                const Problem posted = QCoro::waitFor(poster.postPaste(KeyPoster::PasteKeys::controlV));
                ASSERT_FALSE(posted) << posted.reason().toStdString();
                if (TestSupport::waitUntil([&] { return gedit.text(accessibility) == expected; }, 3s)) {
                    ++arrived;
                    geditTimes.push_back(clock.nsecsElapsed() / 1e6);
                } else {
                    expected = gedit.text(accessibility);
                }
            }
            EXPECT_EQ(arrived, kTries) << "pastes that reached gedit: " << gedit.text(accessibility).toStdString();
        }
        std::cout << "paste latency, Qt field: " << summary(qtTimes) << "\n"
                  << "paste latency, gedit: " << summary(geditTimes) << "\n";
    }
};

TEST_F(KeyPosterWaylandDesktopTest, KWinPastesThroughTheRemoteDesktopPortal)
{
    if (!onDesktop("KDE"))
        GTEST_SKIP() << "not on KWin";
    std::vector<double> openTimes;
    // The portal's first session and one more after the first is closed: the open time each.
    for (int i = 0; i < 2; ++i) {
        KeyPosterRemoteDesktopPortal probe(QDBusConnection::sessionBus());
        QElapsedTimer clock;
        clock.start();
        const Problem opened = QCoro::waitFor(probe.open());
        ASSERT_FALSE(opened) << opened.reason().toStdString();
        openTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::cout << "portal open: " << summary(openTimes) << "\n";
    KeyPosterRemoteDesktopPortal poster(QDBusConnection::sessionBus());
    ASSERT_FALSE(QCoro::waitFor(poster.open()));
    WaylandClipboard clipboard;
    pastesIntoAQtFieldAndGedit(poster, clipboard);
}

TEST_F(KeyPosterWaylandDesktopTest, GNOMEPastesThroughMutterRemoteDesktop)
{
    if (!onDesktop("GNOME"))
        GTEST_SKIP() << "not on GNOME";

    if (XwaylandClipboard::program().isEmpty())
        GTEST_SKIP() << "no X11 clipboard helper in this build";
    // scripts/with-wayland-desktop names Mutter's Xwayland and its cookie (DISPLAY, XAUTHORITY).
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        GTEST_SKIP() << "no Xwayland display for the clipboard";

    std::vector<double> openTimes;
    for (int i = 0; i < 2; ++i) {
        KeyPosterMutter probe(QDBusConnection::sessionBus());
        QElapsedTimer clock;
        clock.start();
        const Problem opened = QCoro::waitFor(probe.open());
        ASSERT_FALSE(opened) << opened.reason().toStdString();
        openTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::cout << "mutter open (with the warm-up key): " << summary(openTimes) << "\n";
    KeyPosterMutter poster(QDBusConnection::sessionBus());
    ASSERT_FALSE(QCoro::waitFor(poster.open()));
    XwaylandClipboard clipboard;
    pastesIntoAQtFieldAndGedit(poster, clipboard, leaveGnomeOverview);
}

} // namespace

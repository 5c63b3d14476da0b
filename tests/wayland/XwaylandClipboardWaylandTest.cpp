// GNOME's clipboard for the program: the X11 CLIPBOARD of PasteboardX11 through Xwayland, which
// mutter hands to the Wayland programs and fills from them. Runs inside
// scripts/with-wayland-desktop gnome-shell with Qt on xcb, as the program runs there; gedit on
// Wayland pastes with Ctrl+V from Mutter's remote desktop and copies with Ctrl+C, its text read
// through AT-SPI.

#include "TestKeyboards.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/x11/PasteboardX11.h"

#include "support/TestSupport.h"
#include "system/TextInserter.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kTries = 20;

constexpr quint32 keysymControl = 0xffe3;
constexpr quint32 keysymShift = 0xffe1;

// Keys through Mutter's remote desktop, by keysym. Mutter drops the first key after Start: a
// Shift alone goes first.
class MutterKeys {
public:
    MutterKeys()
    {
        const QDBusMessage created = call(kPath, kMutter, QStringLiteral("CreateSession"), {});
        m_session = qdbus_cast<QDBusObjectPath>(created.arguments().value(0)).path();
        if (m_session.isEmpty() || call(m_session, kSession, QStringLiteral("Start"), {}).type() != QDBusMessage::ReplyMessage)
            m_session.clear();
        else
            m_ready = key(keysymShift, true) && key(keysymShift, false);
    }
    ~MutterKeys()
    {
        if (!m_session.isEmpty())
            call(m_session, kSession, QStringLiteral("Stop"), {});
    }
    bool isReady() const { return m_ready; }
    // Control held around one key.
    bool control(quint32 keysym)
    {
        return key(keysymControl, true) && key(keysym, true) && key(keysym, false) && key(keysymControl, false);
    }

private:
    static inline const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    static inline const QString kPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
    static inline const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

    static QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kMutter, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    }
    bool key(quint32 keysym, bool pressed)
    {
        return call(m_session, kSession, QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed}).type()
               == QDBusMessage::ReplyMessage;
    }

    QString m_session;
    bool m_ready = false;
};

// gedit 43 (GTK 3) on Wayland with its text view in front.
class Gedit {
public:
    ~Gedit()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), QStringLiteral("--new-window")});
        if (!m_process.waitForStarted(5000))
            return false;
        return TestSupport::waitUntil([&] {
            leaveGnomeOverview();
            return view() != nullptr;
        }, 20s);
    }
    QString text() const
    {
        const AccessibleElementRef element = view();
        return element ? m_accessibility.text(element).valueOr(QString()) : QString();
    }

private:
    AccessibleElementRef view() const
    {
        const AccessibleElementRef element = m_accessibility.focusedElement().valueOr(nullptr);
        if (!element || m_accessibility.process(element).valueOr(0) != qint32(m_process.processId()))
            return nullptr;
        return element;
    }

    AccessibilityAtspi m_accessibility;
    QProcess m_process;
};

class GnomeXwaylandClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || !qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("GNOME")))
            GTEST_SKIP() << "not on GNOME (run inside scripts/with-wayland-desktop gnome-shell)";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run with QT_QPA_PLATFORM=xcb, as the program runs";
        if (QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
            GTEST_SKIP() << "gedit is not installed";
        ASSERT_TRUE(pasteboard.isAvailable());
        ASSERT_TRUE(keys.isReady()) << "Mutter's remote desktop";
        ASSERT_TRUE(gedit.start()) << "gedit's text view in front";
    }

    // As the inserter waits before the keys: its pause with our event loop running (it answers
    // mutter's questions), then until the text is offered.
    bool offered()
    {
        TestSupport::processEventsFor(TextInserter::pasteDelay);
        return TestSupport::waitUntil([&] { return pasteboard.isOffered(); }, TextInserter::offerWait);
    }

    static void report(const char *what, std::vector<double> times)
    {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        std::printf("[ MEASURED ] %s: median %.1f ms, max %.1f ms, n=%zu\n", what, times[times.size() / 2], times.back(),
                    times.size());
    }

    PasteboardX11 pasteboard;
    MutterKeys keys;
    Gedit gedit;
};

// Each try a new text, the keys after the inserter's wait, as a dictation does it. Mutter takes a
// new X11 owner over when it gets to it (it asks the owner for its types first), once more than
// 300 ms late: keys sent before paste the earlier text or nothing.
TEST_F(GnomeXwaylandClipboard, EachNewTextPastesIntoGedit)
{
    std::vector<double> times, offerTimes;
    QString expected;
    for (int i = 0; i < kTries; ++i) {
        const QString text = QStringLiteral("§ %1 BGB – Betreuung ").arg(1800 + i);
        QElapsedTimer offer;
        offer.start();
        pasteboard.setString(text);
        ASSERT_TRUE(offered()) << "mutter never asked for the types of " << text.toStdString();
        offerTimes.push_back(double(offer.nsecsElapsed()) / 1e6);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(keys.control('v'));
        if (TestSupport::waitUntil([&] { return gedit.text() == expected + text; }, 3s)) {
            expected += text;
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        } else {
            expected = gedit.text();
        }
    }
    EXPECT_EQ(int(times.size()), kTries) << "pastes that arrived; gedit holds: " << expected.toStdString();
    report("text set to offered (mutter asked for its types)", offerTimes);
    report("paste into gedit, key to text", times);
}

// The restore reads what a Wayland program copied: mutter owns the X11 CLIPBOARD for it.
TEST_F(GnomeXwaylandClipboard, ReadsWhatGeditCopied)
{
    const QString text = QStringLiteral("Vermögenssorge für Frau Müller");
    pasteboard.setString(text);
    ASSERT_TRUE(offered());
    ASSERT_TRUE(keys.control('v'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gedit.text() == text; }, 5s)) << gedit.text().toStdString();
    pasteboard.setString(QStringLiteral("unser Text"));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(keys.control('a'));
    ASSERT_TRUE(keys.control('c'));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pasteboard.data(0, Pasteboard::plainTextType) == text.toUtf8(); }, 5s))
        << pasteboard.data(0, Pasteboard::plainTextType).value_or("(nothing)").toStdString();
    std::printf("[ MEASURED ] gedit's copy readable through X11: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    const auto types = pasteboard.itemTypes();
    ASSERT_EQ(types.size(), 1U);
    EXPECT_TRUE(types.front().contains(Pasteboard::plainTextType)) << types.front().join(QLatin1Char(' ')).toStdString();
}

} // namespace

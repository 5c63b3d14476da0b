// The desktop harness itself: every service it promises is there and usable.

#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAudioSource>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <cmath>

#include <X11/Xlib.h>

namespace {

#define REQUIRE_HARNESS() \
    if (!DesktopHarness::inside()) GTEST_SKIP() << "not running inside scripts/with-desktop"

TEST(DesktopHarness, providesXServerWindowManagerAndSessionBus)
{
    REQUIRE_HARNESS();
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());
    EXPECT_TRUE(DesktopHarness::rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QLatin1String("window id")))
        << "no window manager on the display";
}

// openbox composites nothing, so the panels are drawn without transparent corners there; a
// compositing manager is seen as soon as it runs.
TEST(DesktopHarness, theWorkspaceSeesWhetherACompositorRuns)
{
    REQUIRE_HARNESS();
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    EXPECT_FALSE(workspace.hasCompositor());

    // A compositing manager announces itself by owning _NET_WM_CM_S<screen>; stand in for one.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, name.constData(), False), owner, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(workspace.hasCompositor());
    XDestroyWindow(display, owner);
    XCloseDisplay(display);
}

TEST(DesktopHarness, accessibilityBusIsEnabled)
{
    REQUIRE_HARNESS();
    QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.a11y.Status"), QDBusConnection::sessionBus());
    ASSERT_TRUE(status.isValid());
    EXPECT_TRUE(status.property("IsEnabled").toBool());
}

TEST(DesktopHarness, targetBecomesTheActiveWindowAndRoundTripsFieldContents)
{
    REQUIRE_HARNESS();
    DesktopTarget target;
    ASSERT_TRUE(target.start()) << DesktopTarget::programPath().toStdString();
    const QString active = QStringLiteral("0x%1").arg(target.window(), 0, 16);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return DesktopHarness::rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW")).contains(active);
    })) << "active window is not " << active.toStdString();

    const struct {
        const char *field;
        QString text;
    } cases[] = {
        {"line", QStringLiteral("Grüße aus Köln ✓")},
        {"text", QStringLiteral("erste Zeile\nzweite \\ Zeile\tmit Tab")},
        {"search", QString()},
        {"password", QStringLiteral("geheim")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QLatin1String(c.field);
        ASSERT_TRUE(target.setValue(field, c.text));
        EXPECT_EQ(target.value(field), c.text);
        EXPECT_TRUE(target.focus(field));
    }
}

TEST(DesktopHarness, playedAudioReachesTheVirtualMicrophone)
{
    REQUIRE_HARNESS();
    if (!DesktopHarness::hasMicrophone())
        GTEST_SKIP() << "no virtual microphone";
    ASSERT_TRUE(DesktopHarness::resetMicrophone());

    QAudioDevice device;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        for (const QAudioDevice &input : QMediaDevices::audioInputs())
            if (input.id() == DesktopHarness::microphoneId())
                device = input;
        return !device.isNull();
    })) << "microphone not listed by Qt";

    QTemporaryDir scratch;
    const QString tone = scratch.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(DesktopHarness::run(QStringLiteral("sox"),
                                    QStringLiteral("-n -r 16000 -c 1 -b 16 %1 synth 1 sine 440 vol 0.5")
                                        .arg(tone)
                                        .split(QLatin1Char(' '))));

    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(device, format);
    QByteArray pcm;
    QIODevice *io = source.start();
    ASSERT_NE(io, nullptr);
    QObject::connect(io, &QIODevice::readyRead, io, [&] { pcm += io->readAll(); });

    auto player = DesktopHarness::playIntoMicrophone(tone);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player->state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_EQ(player->exitCode(), 0);
    // One second of tone at half scale: about 16000 samples with an RMS near 11585.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pcm.size() >= 2 * 15000; }, std::chrono::seconds(5)))
        << "only " << pcm.size() / 2 << " samples recorded";
    source.stop();

    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    double sum = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(pcm.size() / 2));
    EXPECT_GT(rms, 5000.0);
}

} // namespace

// The overlay and a suggestion card as layer-shell surfaces on a real compositor (sway, KWin):
// bottom centre, above a full-screen window, the keyboard focus left where it was, clicks through
// the overlay to the window below and onto the card's button. What the screen shows is read back
// from screenshots (grim on sway, KWin's ScreenShot2), saved beside the tests.

#include "TestKeyboards.h"
#include "platform/linux/wayland/PanelSurfacesLayerShell.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandProxy.h"
#include "shell/overlay/OverlayMetrics.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/panels/SuggestionPanel.h"

#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr uint keyA = 30, keyB = 48, keyC = 46;
const QColor overlayColour(230, 20, 140);
const QColor cardColour(20, 190, 90);
// The test desktops' one output.
const QSize screenSize(1280, 800);

QString desktop()
{
    return qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP");
}

QString desktopTitle()
{
    return desktop() == QLatin1String("kwin") ? QStringLiteral("KWin") : QStringLiteral("Sway");
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// Where the panel of that size must sit: centred, its bottom edge the inset above the bottom.
QRect expectedPlace(QSize size)
{
    return {(screenSize.width() - size.width()) / 2, screenSize.height() - OverlayMetrics::bottomInset - size.height(),
            size.width(), size.height()};
}

// The bounding box of the pixels of that colour.
QRect areaOf(const QImage &image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour))
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// KWin: the whole workspace as raw pixels through a pipe.
std::optional<QImage> kwinScreenshot()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    QDBusMessage reply;
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
        call << 0 << 0 << uint(screenSize.width()) << uint(screenSize.height())
             << QVariantMap{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        // The message holds a copy of the write end: it goes before the read waits for the end.
        reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ::close(fds[0]);
        std::printf("ScreenShot2: %s\n", qPrintable(reply.errorMessage()));
        return std::nullopt;
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    QByteArray data;
    char buffer[65536];
    for (;;) {
        pollfd readable{fds[0], POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fds[0]);
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height)
        return std::nullopt;
    return QImage(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format).copy();
}

// The screen now, saved under the test's name in the output folder.
std::optional<QImage> screenshot(const QString &name)
{
    const QString folder = QStringLiteral(QUILLMAR_WAYLAND_SCREENSHOTS);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + desktopTitle() + QLatin1Char('-') + name + QStringLiteral(".png");
    QImage image;
    if (desktop() == QLatin1String("kwin")) {
        const auto shot = kwinScreenshot();
        if (!shot)
            return std::nullopt;
        image = shot->convertToFormat(QImage::Format_RGB32);
        image.save(path);
    } else {
        if (!DesktopHarness::run(QStringLiteral("grim"), {path}))
            return std::nullopt;
        image.load(path);
    }
    std::printf("[ SCREENSHOT ] %s\n", qPrintable(path));
    std::fflush(stdout);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Waits until the screen shows the colour over exactly that rectangle.
bool showsAt(QColor colour, QRect place, const QString &name, QRect *seen = nullptr)
{
    QRect last;
    const bool shown = TestSupport::waitUntil([&] {
        const auto shot = screenshot(name);
        last = shot ? areaOf(*shot, colour) : QRect();
        return last == place;
    }, 10s);
    if (seen)
        *seen = last;
    return shown;
}

std::optional<qint64> swayFocusedPid()
{
    const auto tree = DesktopHarness::run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::vector<QJsonObject> nodes{QJsonDocument::fromJson(tree.value_or(QString()).toUtf8()).object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node.value(QStringLiteral("focused")).toBool())
            return node.value(QStringLiteral("pid")).toInteger();
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                nodes.push_back(child.toObject());
        }
    }
    return std::nullopt;
}

// A mouse of the test's own on sway's seat (the headless seat has no pointer of its own, so no
// client would get pointer events), clicked at a point of the output as a user's mouse would.
class VirtualPointer {
public:
    VirtualPointer()
    {
        if (m_display.open())
            return;
        m_seat.reset(static_cast<wl_seat *>(m_display.bind(&wl_seat_interface, 1)));
        m_manager.reset(static_cast<zwlr_virtual_pointer_manager_v1 *>(
            m_display.bind(&zwlr_virtual_pointer_manager_v1_interface, 1)));
        if (!m_seat || !m_manager)
            return;
        m_pointer.reset(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_manager.get(), m_seat.get()));
        m_started = !m_display.roundtrip();
    }
    bool started() const { return m_started; }

    bool click(QPoint at)
    {
        if (!m_started)
            return false;
        zwlr_virtual_pointer_v1 *pointer = m_pointer.get();
        zwlr_virtual_pointer_v1_motion_absolute(pointer, ++m_time, uint(at.x()), uint(at.y()), uint(screenSize.width()),
                                                uint(screenSize.height()));
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, ++m_time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, ++m_time, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        return !m_display.roundtrip();
    }

private:
    WaylandDisplay m_display;
    WaylandProxy<wl_seat, wl_seat_destroy> m_seat;
    WaylandProxy<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy> m_manager;
    WaylandProxy<zwlr_virtual_pointer_v1, zwlr_virtual_pointer_v1_destroy> m_pointer;
    std::uint32_t m_time = 0;
    bool m_started = false;
};

// KWin: the portal's pointer moves only by steps; pushed into the top-left corner first, it then
// steps to the point.
bool portalClick(PortalKeys &portal, QPoint at)
{
    return portal.pointerMotion(-4 * screenSize.width(), -4 * screenSize.height())
        && portal.pointerMotion(at.x(), at.y()) && portal.pointerButton(BTN_LEFT, true)
        && portal.pointerButton(BTN_LEFT, false);
}

// A plain block of one colour, so the screenshot tells the panel's place to the pixel.
std::unique_ptr<QWidget> block(QColor colour, QSize size)
{
    auto widget = std::make_unique<QWidget>();
    widget->setFixedSize(size);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

class PanelSurfaceWaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop() != QLatin1String("sway") && desktop() != QLatin1String("kwin"))
            GTEST_SKIP() << "not on sway or KWin";
        ASSERT_FALSE(display.open()) << "own Wayland connection";
        const Problem problem = surfaces.open();
        ASSERT_FALSE(problem) << qPrintable(problem.reason());
        // Before any window: the seat has its pointer when the clients ask for theirs.
        if (desktop() == QLatin1String("sway")) {
            auto pointer = std::make_shared<VirtualPointer>();
            ASSERT_TRUE(pointer->started()) << "no virtual pointer";
            keyboard = desktopKeyboard();
            click = [pointer](QPoint at) { return pointer->click(at); };
        } else {
            auto portal = std::make_shared<PortalKeys>(PortalKeys::keyboard | PortalKeys::pointer);
            ASSERT_TRUE(portal->started()) << "no RemoteDesktop session with keyboard and pointer";
            keyboard = portal;
            click = [portal](QPoint at) { return portalClick(*portal, at); };
        }
        // The field is a Wayland window of its own; this process paints its panels off screen.
        qputenv("QT_QPA_PLATFORM", "wayland");
        ASSERT_TRUE(target.start()) << "the Qt field did not come up";
        ASSERT_TRUE(target.focus(QStringLiteral("line")));
        ASSERT_TRUE(keyboard->started()) << "no keyboard for the test";
    }

    // The focused field takes a key: the keyboard focus is still there.
    void expectTyped(uint key, const QString &field, const QString &text)
    {
        ASSERT_TRUE(keyboard->tap(key));
        EXPECT_TRUE(target.waitForValue(field, text)) << "focus moved: " << qPrintable(field) << " got \""
                                                      << qPrintable(target.lastChange(field)) << '"';
        if (desktop() == QLatin1String("sway")) {
            EXPECT_EQ(swayFocusedPid(), target.pid()) << "sway's focused window";
        }
    }

    WaylandDisplay display;
    PanelSurfacesLayerShell surfaces{display};
    // A click of a user's mouse at a point of the output.
    std::function<bool(QPoint)> click;
    DesktopTarget target;
    std::shared_ptr<TestKeyboard> keyboard;
};

TEST_F(PanelSurfaceWaylandTest, OverlayAppearsBottomCentreAboveAFullScreenWindowWithoutTakingTheFocus)
{
    const QSize size(OverlayMetrics::width, OverlayMetrics::compactHeight);
    OverlayPanel overlay(block(overlayColour, size), surfaces.makeSurface(PanelSurface::Clicks::passThrough));
    overlay.positionAtBottomCenter();
    overlay.showWithoutActivating();
    QRect seen;
    EXPECT_TRUE(showsAt(overlayColour, expectedPlace(size), QStringLiteral("overlay"), &seen))
        << "seen at " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
    expectTyped(keyA, QStringLiteral("line"), QStringLiteral("a"));

    ASSERT_TRUE(target.fullScreen());
    EXPECT_TRUE(showsAt(overlayColour, expectedPlace(size), QStringLiteral("overlay-over-fullscreen"), &seen))
        << "seen at " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
    expectTyped(keyB, QStringLiteral("line"), QStringLiteral("ab"));

    // Hidden, it leaves the screen; shown again, it is back at its place.
    overlay.hidePanel();
    EXPECT_TRUE(showsAt(overlayColour, QRect(), QStringLiteral("overlay-hidden")));
    overlay.showWithoutActivating();
    EXPECT_TRUE(showsAt(overlayColour, expectedPlace(size), QStringLiteral("overlay-again")));
}

TEST_F(PanelSurfaceWaylandTest, AClickOnTheOverlayReachesTheWindowBelow)
{
    const QSize size(OverlayMetrics::width, OverlayMetrics::compactHeight);
    ASSERT_TRUE(target.fullScreen());
    OverlayPanel overlay(block(overlayColour, size), surfaces.makeSurface(PanelSurface::Clicks::passThrough));
    overlay.showWithoutActivating();
    ASSERT_TRUE(showsAt(overlayColour, expectedPlace(size), QStringLiteral("overlay-click")));

    // Below the overlay lies the full-screen window's multi-line field: the click moves the
    // focus there.
    ASSERT_TRUE(click(expectedPlace(size).center()));
    expectTyped(keyC, QStringLiteral("text"), QStringLiteral("c"));
}

// A card with one button on its right, at the overlay's place.
struct CardOnScreen {
    explicit CardOnScreen(PanelSurfaces &surfaces)
    {
        auto content = block(cardColour, size);
        auto *layout = new QHBoxLayout(content.get());
        layout->addStretch();
        accept = new QPushButton(QStringLiteral("Übernehmen"), content.get());
        accept->setFixedSize(140, 40);
        layout->addWidget(accept);
        QObject::connect(accept, &QPushButton::clicked, [this] { ++accepted; });
        panel = std::make_unique<SuggestionPanel>(std::move(content), surfaces.makeSurface(PanelSurface::Clicks::accepted));
        panel->positionAboveOverlay();
        panel->showWithoutActivating();
    }
    bool shown() const
    {
        return TestSupport::waitUntil([&] {
            const auto shot = screenshot(QStringLiteral("card"));
            return shot && near(shot->pixelColor(place.topLeft() + QPoint(10, 10)), cardColour);
        }, 10s);
    }
    QPoint button() const { return place.topLeft() + accept->mapTo(panel.get(), accept->rect().center()); }
    QPoint beside() const { return place.topLeft() + QPoint(20, 20); }

    const QSize size{OverlayMetrics::width, OverlayMetrics::suggestionHeight};
    const QRect place = expectedPlace(size);
    QPushButton *accept = nullptr;
    int accepted = 0;
    std::unique_ptr<SuggestionPanel> panel;
};

TEST_F(PanelSurfaceWaylandTest, TheCardsButtonTakesAClick)
{
    CardOnScreen card(surfaces);
    ASSERT_TRUE(card.shown());
    ASSERT_TRUE(click(card.button()));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return card.accepted == 1; })) << "the button's action did not run";
    screenshot(QStringLiteral("card-clicked"));
    // Beside the button the card takes the click, and nothing happens.
    ASSERT_TRUE(click(card.beside()));
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(card.accepted, 1);
}

TEST_F(PanelSurfaceWaylandTest, TheFieldKeepsTheFocusThroughAClickOnTheCard)
{
    CardOnScreen card(surfaces);
    ASSERT_TRUE(card.shown());
    ASSERT_TRUE(click(card.button()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.accepted == 1; })) << "the button's action did not run";
    expectTyped(keyA, QStringLiteral("line"), QStringLiteral("a"));
    ASSERT_TRUE(click(card.beside()));
    expectTyped(keyB, QStringLiteral("line"), QStringLiteral("ab"));
}

} // namespace

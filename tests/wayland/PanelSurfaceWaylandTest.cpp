// The overlay and a suggestion card as layer-shell surfaces on a real compositor (sway, KWin):
// bottom centre, above a full-screen window, the keyboard focus left where it was, clicks through
// the overlay to the window below and onto the card's button; a plain test panel first, then the
// program's own overlay and correction card through the window coordinator. What the screen shows is read back
// from screenshots (grim on sway, KWin's ScreenShot2), saved beside the tests.

#include "TestKeyboards.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/kwin/ActiveWindowsKWin.h"
#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/wayland/PanelSurfacesLayerShell.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandProxy.h"
#include "shell/panels/OverlayMetrics.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/panels/SuggestionPanel.h"
#include "program/WindowMakers.h"
#include "system/CorrectionSuggestion.h"

#include "shell/ShellFixture.h"
#include "SwayFocus.h"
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
#include <QPointer>
#include <QPushButton>

#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The button releases delivered to a widget or to any widget inside it: the sign that a click
// arrived there, whatever it then did.
class ReleasesInside final : public QObject {
public:
    explicit ReleasesInside(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    ~ReleasesInside() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonRelease && widget && m_root
            && (widget == m_root || m_root->isAncestorOf(widget)))
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_root;
    int m_count = 0;
};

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
            EXPECT_EQ(swayFocusedProcess(), target.pid()) << "sway's focused window";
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
    const ReleasesInside releases(card.panel.get());
    ASSERT_TRUE(click(card.beside()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return releases.count() >= 1; })) << "the click did not reach the card";
    EXPECT_EQ(card.accepted, 1);
}

// The program's own panels -------------------------------------------------------------------

// Where two pictures of the screen differ, inside and outside a rectangle.
struct Changes {
    QRect inside;
    QRect outside;
};

Changes changes(const QImage &before, const QImage &after, QRect place)
{
    Changes found;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (near(before.pixelColor(x, y), after.pixelColor(x, y)))
                continue;
            QRect &box = place.contains(x, y) ? found.inside : found.outside;
            box = box.united(QRect(x, y, 1, 1));
        }
    }
    return found;
}

// Only the field's caret may blink outside the panel: a sliver a few pixels wide.
bool onlyTheCaret(QRect outside)
{
    return outside.isEmpty() || (outside.width() <= 3 && outside.height() <= 40);
}

// The median lightness of that rectangle, its rounded corners left out.
int medianLightness(const QImage &image, QRect place)
{
    std::vector<int> values;
    const QRect inner = place.adjusted(16, 16, -16, -16);
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x)
            values.push_back(image.pixelColor(x, y).lightness());
    }
    if (values.empty())
        return -1;
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The screen when two pictures in a row agree, the caret aside.
std::optional<QImage> settledScreen(const QString &name)
{
    std::optional<QImage> last;
    std::optional<QImage> settled;
    TestSupport::waitUntil([&] {
        auto shot = screenshot(name);
        if (!shot)
            return false;
        const bool same = last && onlyTheCaret(changes(*last, *shot, QRect()).outside);
        last = std::move(shot);
        if (same)
            settled = last;
        return same;
    }, 10s);
    return settled;
}

// Waits until the screen differs from the one before over the whole of the panel's place; the last
// picture and its changes.
bool shownOver(const QImage &before, QRect place, const QString &name, std::optional<QImage> &after, Changes &seen)
{
    return TestSupport::waitUntil([&] {
        after = screenshot(name);
        if (!after)
            return false;
        seen = changes(before, *after, place);
        return seen.inside.width() >= place.width() - 4 && seen.inside.height() >= place.height() - 4;
    }, 10s);
}

class ProgramPanelsWaylandTest : public PanelSurfaceWaylandTest {
protected:
    void SetUp() override
    {
        PanelSurfaceWaylandTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        models.controller.context = DictationContext{QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), DictationContext::FieldKind::multiLine};
        models.controller.livePartialText = QStringLiteral("Die Betreuerin beantragt die Genehmigung");
        models.controller.elapsedDescription = QStringLiteral("0:07");
        models.controller.recordedSeconds = 7;
        models.controller.inputLevel = 0.4f;
        models.controller.phase = DictationPhase::recording();
        windows.setController(models.link.get());
        windows.setPanelSurfaces(&surfaces);
        windows.setCorrectionCardMaker(correctionCardMaker());
    }
    void TearDown() override
    {
        windows.setController(nullptr);
    }

    // Shows the panel over the screen as it was before and checks the change: the panel's place
    // and nothing else, and there the overlay's dark ground instead of what lay below.
    void expectPanelAt(const QImage &before, const FloatingPanel &panel, const QString &name)
    {
        const QRect place = expectedPlace(panel.size());
        Changes seen;
        std::optional<QImage> after;
        const bool shown = shownOver(before, place, name, after, seen);
        EXPECT_TRUE(shown) << "changed at " << seen.inside.x() << "," << seen.inside.y() << " " << seen.inside.width()
                           << "x" << seen.inside.height() << ", the panel's place " << place.x() << "," << place.y()
                           << " " << place.width() << "x" << place.height();
        ASSERT_TRUE(after);
        EXPECT_TRUE(onlyTheCaret(seen.outside)) << "changed beside the panel: " << seen.outside.x() << ","
                                                << seen.outside.y() << " " << seen.outside.width() << "x"
                                                << seen.outside.height();
        const int below = medianLightness(before, place);
        const int ground = medianLightness(*after, place);
        EXPECT_LT(ground, 90) << "the panel's ground is not the overlay's dark tint";
        // Over KWin's black desktop the tint is only a little lighter.
        EXPECT_GT(std::abs(below - ground), 15) << "the panel looks like what lies below it";
    }

    ShellModels models;
    WindowCoordinator &windows = models.windows;
};

// The program's coordinator over the desktop's own source of the active window, as the program
// makes it: after a click on the card's button the window the user wrote in has the keyboard
// (KWin 5.27 gives it back by itself once the card has gone).
class CardFocusWaylandTest : public PanelSurfaceWaylandTest {
protected:
    void SetUp() override
    {
        PanelSurfaceWaylandTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::unique_ptr<ActiveWindows> source;
        if (desktop() == QLatin1String("sway")) {
            auto sway = std::make_unique<ActiveWindowsSway>(SwaySession::fromEnvironment());
            const Problem problem = QCoro::waitFor(sway->open());
            ASSERT_FALSE(problem) << qPrintable(problem.reason());
            source = std::move(sway);
        } else {
            auto kwin = std::make_unique<ActiveWindowsKWin>(QDBusConnection::sessionBus());
            const Problem problem = QCoro::waitFor(kwin->open());
            ASSERT_FALSE(problem) << qPrintable(problem.reason());
            source = std::move(kwin);
        }
        workspace = std::make_unique<WorkspaceLinux>(std::move(source));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isFront(workspace->lastOtherApplication()); }))
            << "the workspace does not know the field's window";
        windows = std::make_unique<WindowCoordinator>(settings, statistics, legalUpdates, *workspace);
        windows->setPanelSurfaces(&surfaces);
        windows->setCorrectionCardMaker(correctionCardMaker());
    }

    bool isFront(const std::optional<RunningApplication> &application) const
    {
        return application && application->processIdentifier == target.pid();
    }

    // Shows a correction card and clicks the button of that name.
    void clickOnTheCard(const char *button, const char *screenshotName)
    {
        const auto before = settledScreen(QLatin1String(screenshotName) + QStringLiteral("-before"));
        ASSERT_TRUE(before);
        windows->showCorrectionSuggestion(
            CorrectionSuggestion(QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Kate")));
        SuggestionPanel *panel = windows->suggestionPanel();
        ASSERT_NE(panel, nullptr);
        const QRect place = expectedPlace(panel->size());
        std::optional<QImage> shot;
        Changes seen;
        ASSERT_TRUE(shownOver(*before, place, QLatin1String(screenshotName), shot, seen)) << "the card did not come up";
        const auto *widget = panel->content()->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(click(place.topLeft() + widget->mapTo(panel, widget->rect().center())));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return windows->suggestionPanel() == nullptr; }))
            << "the button's action did not run";
        // The field's window is active again before the key goes out.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return isFront(workspace->frontmostApplication()); }))
            << "no window of the field is active";
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    FakeHttpClient http;
    LegalUpdateService legalUpdates{settings, http};
    std::unique_ptr<WorkspaceLinux> workspace;
    std::unique_ptr<WindowCoordinator> windows;
};

TEST_F(CardFocusWaylandTest, TheFieldKeepsTheFocusThroughAClickOnTheCard)
{
    clickOnTheCard("accept", "focus-accept");
    expectTyped(keyA, QStringLiteral("line"), QStringLiteral("a"));
    EXPECT_EQ(settings.userDictionary(), QStringList{QStringLiteral("Maier")});
    clickOnTheCard("dismiss", "focus-dismiss");
    expectTyped(keyB, QStringLiteral("line"), QStringLiteral("ab"));
    // Beside the buttons the card takes the click and stays: sway leaves the focus where it was.
    // KWin 5.27 leaves no window active after a click into a surface that takes no keyboard while
    // that surface stays (measured: the key then goes nowhere), and nothing brings the field back.
    if (desktop() == QLatin1String("sway")) {
        const auto before = settledScreen(QStringLiteral("focus-beside-before"));
        ASSERT_TRUE(before);
        windows->showCorrectionSuggestion(
            CorrectionSuggestion(QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Kate")));
        const QRect place = expectedPlace(windows->suggestionPanel()->size());
        std::optional<QImage> shot;
        Changes seen;
        ASSERT_TRUE(shownOver(*before, place, QStringLiteral("focus-beside"), shot, seen));
        const ReleasesInside releases(windows->suggestionPanel());
        ASSERT_TRUE(click(place.topLeft() + QPoint(20, place.height() / 2)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return releases.count() >= 1; })) << "the click did not reach the card";
        ASSERT_NE(windows->suggestionPanel(), nullptr) << "a click beside the buttons dismissed the card";
        expectTyped(keyC, QStringLiteral("line"), QStringLiteral("abc"));
    }
}

TEST_F(ProgramPanelsWaylandTest, TheRecordingOverlayShowsBottomCentreOverTheFieldAndAFullScreenWindowKeepingTheFocus)
{
    const auto field = settledScreen(QStringLiteral("recording-before"));
    ASSERT_TRUE(field);
    windows.showOverlay();
    ASSERT_NE(windows.overlayPanel(), nullptr);
    ASSERT_TRUE(windows.overlayPanel()->onSurface());
    expectPanelAt(*field, *windows.overlayPanel(), QStringLiteral("recording-overlay"));
    expectTyped(keyA, QStringLiteral("line"), QStringLiteral("a"));

    windows.hideOverlay();
    ASSERT_TRUE(target.fullScreen());
    const auto fullScreen = settledScreen(QStringLiteral("recording-before-fullscreen"));
    ASSERT_TRUE(fullScreen);
    windows.showOverlay();
    expectPanelAt(*fullScreen, *windows.overlayPanel(), QStringLiteral("recording-overlay-over-fullscreen"));
    expectTyped(keyB, QStringLiteral("line"), QStringLiteral("ab"));
}

TEST_F(ProgramPanelsWaylandTest, TheCorrectionCardsAcceptPutsTheWordIntoTheDictionaryAndTheCardGoes)
{
    const auto field = settledScreen(QStringLiteral("correction-before"));
    ASSERT_TRUE(field);
    windows.showCorrectionSuggestion(CorrectionSuggestion(QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Kate")));
    SuggestionPanel *panel = windows.suggestionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->onSurface());
    expectPanelAt(*field, *panel, QStringLiteral("correction-card"));

    const auto *accept = panel->content()->findChild<QPushButton *>(QStringLiteral("accept"));
    ASSERT_NE(accept, nullptr);
    const QRect place = expectedPlace(panel->size());
    const QPoint button = place.topLeft() + accept->mapTo(panel, accept->rect().center());
    ASSERT_TRUE(click(button));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windows.suggestionPanel() == nullptr; })) << "the card stayed";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return models.domain.value(QStringLiteral("userDictionary")).toStringList() == QStringList{QStringLiteral("Maier")};
    })) << "stored: " << qPrintable(models.domain.value(QStringLiteral("userDictionary")).toStringList().join(u','));
    // The card's place shows again what lay there, but for the pointer that clicked (grim draws it).
    QRect left;
    const bool gone = TestSupport::waitUntil([&] {
        const auto shot = screenshot(QStringLiteral("correction-accepted"));
        left = shot ? changes(*field, *shot, place).inside : place;
        return left.width() <= 24 && left.height() <= 32;
    }, 10s);
    EXPECT_TRUE(gone) << "the card is still on the screen: changed at " << left.x() << "," << left.y() << " "
                      << left.width() << "x" << left.height();
}

} // namespace

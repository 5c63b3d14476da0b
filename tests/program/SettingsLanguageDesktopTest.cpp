// The settings window of the running program: the dictation language chosen in its General tab
// is the language of the very next dictation, without a restart. The test reaches the tray
// menu and the window the way a screen reader does, through AT-SPI, and types like a user.

#include "app/AppSettings.h"
#include "platform/core/SettingsDomain.h"
#include "platform/linux/SpeechRecognizerPocketSphinx.h"
#include "shell/StatusMenuModel.h"

#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QProcessEnvironment>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Pacing of the simulated hand: a key or button is held this long, and the pointer rests this
// long before a click, so the program sees the events as a person's.
constexpr auto kKeyPacing = 80ms;
constexpr auto kPointerRest = 200ms;
// How long the hotkey is held for a dictation that only has to begin.
constexpr auto kBriefHold = 600ms;
// A menu or list opened by a click is ready for keys after this.
constexpr auto kPopupSettle = 400ms;

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using Accessible = std::unique_ptr<AtspiAccessible, GObjectUnref>;

QString nameOf(AtspiAccessible *accessible)
{
    gchar *name = atspi_accessible_get_name(accessible, nullptr);
    const QString result = name ? QString::fromUtf8(name) : QString();
    g_free(name);
    return result;
}

// The first accessible below the root with that role and name, searched breadth first.
Accessible findDescendant(AtspiAccessible *root, AtspiRole role, const QString &name)
{
    std::vector<Accessible> pending;
    pending.emplace_back(ATSPI_ACCESSIBLE(g_object_ref(root)));
    for (std::size_t i = 0; i < pending.size() && i < 4000; ++i) {
        AtspiAccessible *node = pending[i].get();
        if (atspi_accessible_get_role(node, nullptr) == role && nameOf(node) == name)
            return Accessible(ATSPI_ACCESSIBLE(g_object_ref(node)));
        const gint children = atspi_accessible_get_child_count(node, nullptr);
        for (gint c = 0; c < children; ++c) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, c, nullptr))
                pending.emplace_back(child);
        }
    }
    return {};
}

// The program's accessible application, found by its process id.
Accessible applicationOf(qint64 pid)
{
    Accessible desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        Accessible app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && qint64(atspi_accessible_get_process_id(app.get(), nullptr)) == pid)
            return app;
    }
    return {};
}

bool sendKey(const char *keySymbol, bool press)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const KeySym symbol = XStringToKeysym(keySymbol);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code != 0) {
        XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return code != 0;
}

bool movePointer(QPoint at)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

void tap(const char *keySymbol)
{
    sendKey(keySymbol, true);
    sendKey(keySymbol, false);
    TestSupport::processEventsFor(kKeyPacing);
}

// How many presses of Down reach "Einstellungen…" in the idle menu: separators and disabled
// items are passed over.
int stepsToSettingsItem()
{
    int steps = 0;
    for (const StatusMenuModel::Item &item : StatusMenuModel::of({}).items) {
        if (item.kind == StatusMenuModel::Item::Kind::separator || !item.enabled)
            continue;
        ++steps;
        if (item.title == QStringLiteral("Einstellungen…"))
            return steps;
    }
    return 0;
}

// A click as a hand makes it: the pointer arrives first, then the button goes down and up.
bool click(QPoint at, unsigned int button)
{
    const auto send = [](const std::function<void(Display *)> &events) {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        events(display);
        XSync(display, False);
        XCloseDisplay(display);
        return true;
    };
    if (!send([&](Display *d) { XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime); }))
        return false;
    TestSupport::processEventsFor(kPointerRest);
    send([&](Display *d) { XTestFakeButtonEvent(d, button, True, CurrentTime); });
    TestSupport::processEventsFor(kKeyPacing);
    return send([&](Display *d) { XTestFakeButtonEvent(d, button, False, CurrentTime); });
}

// The viewable windows of the process, found by _NET_WM_PID, in root coordinates.
std::vector<QRect> viewableWindowsOf(qint64 pid)
{
    std::vector<QRect> found;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty() && pidAtom != None) {
        const Window window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
            pending.insert(pending.end(), children, children + childCount);
            if (children)
                XFree(children);
        }
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                != Success
            || !data)
            continue;
        const bool ours = format == 32 && items == 1 && qint64(*reinterpret_cast<unsigned long *>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes;
        if (!ours || !XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        found.emplace_back(x, y, attributes.width, attributes.height);
    }
    XCloseDisplay(display);
    return found;
}

// The centre of the program's tray item: its small window in the tray along the top edge.
std::optional<QPoint> trayItemOf(qint64 pid)
{
    for (const QRect &window : viewableWindowsOf(pid)) {
        if (window.width() <= 64 && window.height() <= 64 && window.top() < 64)
            return window.center();
    }
    return std::nullopt;
}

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
        return m_process.waitForStarted();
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

class SettingsLanguageDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DesktopHarness::inside())
            GTEST_SKIP() << "needs the desktop harness";
        if (!SpeechRecognizerPocketSphinx().hasRecognizer(QStringLiteral("en-US")))
            GTEST_SKIP() << "no PocketSphinx model (pocketsphinx-en-us)";
        if (!tray.start())
            GTEST_SKIP() << "no tray host (trayer) could be started";
        if (atspi_init() > 1)
            GTEST_SKIP() << "no AT-SPI bus";
        LogReader::clear();

        const auto defaults = AppSettings::openStandardDomain();
        AppSettings settings(*defaults);
        settings.hasCompletedOnboarding = true;
        settings.updateLawsAutomatically = false;
        settings.checkForUpdatesAtLaunch = false;
        settings.language = DictationLanguage::english;
        settings.engine = TranscriptionEngine::pocketSphinx;
        settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl,
                                       ComboHotkey::altSpace};
        if (DesktopHarness::hasMicrophone())
            settings.inputDeviceUID = QString::fromUtf8(DesktopHarness::microphoneId());
    }

    void TearDown() override
    {
        sendKey("Control_R", false);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    bool logContains(const QString &text) { return LogReader::text().contains(text); }

    // A short press of the hotkey: the dictation begins with the language in force and ends.
    void dictateBriefly()
    {
        ASSERT_TRUE(target.focus(QStringLiteral("text")));
        ASSERT_TRUE(sendKey("Control_R", true));
        TestSupport::processEventsFor(kBriefHold);
        ASSERT_TRUE(sendKey("Control_R", false));
    }

    TrayHost tray;
    DesktopTarget target;
    QProcess program;
};

TEST_F(SettingsLanguageDesktopTest, LanguageChosenInTheGeneralTabIsTheNextDictationsLanguage)
{
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt exposes its widgets on the accessibility bus only when asked.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[controller] installHotkey → OK")); }, 20s))
        << LogReader::text().toStdString();

    // The tray menu's "Einstellungen…".
    std::optional<QPoint> item;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (item = trayItemOf(pid)).has_value(); }, 10s)) << "no tray item";
    ASSERT_TRUE(click(*item, Button3));
    // Popup menus are not on the accessibility bus: the keyboard walks to the item, as a user
    // would, once the pointer is off the menu.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewableWindowsOf(pid).size() == 2; }, 10s)) << "the menu did not open";
    ASSERT_TRUE(movePointer(QPoint(10, 700)));
    TestSupport::processEventsFor(kPointerRest);
    const int steps = stepsToSettingsItem();
    ASSERT_GT(steps, 0);
    for (int i = 0; i < steps; ++i)
        tap("Down");
    tap("Return");

    // The General tab's language picker, named on the bus by the language it shows: from
    // "Englisch" one up to "Deutsch", by keyboard.
    Accessible language;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const Accessible app = applicationOf(pid);
        if (app)
            atspi_accessible_clear_cache(app.get());
        if (app)
            language = findDescendant(app.get(), ATSPI_ROLE_COMBO_BOX, QStringLiteral("Englisch"));
        return language != nullptr;
    }, 10s)) << "the settings window did not open";
    // Before the change: the language stored at start.
    dictateBriefly();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[speech] Erkenner für en-US angefordert.")); }, 10s))
        << LogReader::text().toStdString();

    AtspiComponent *component = atspi_accessible_get_component_iface(language.get());
    ASSERT_NE(component, nullptr);
    AtspiRect *extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    ASSERT_NE(extents, nullptr);
    const QPoint centre(extents->x + extents->width / 2, extents->y + extents->height / 2);
    g_free(extents);
    // A click opens the list on the current language; one up is "Deutsch".
    ASSERT_TRUE(click(centre, Button1));
    TestSupport::processEventsFor(kPopupSettle);
    tap("Up");
    tap("Return");
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const Accessible app = applicationOf(pid);
        if (app)
            atspi_accessible_clear_cache(app.get());
        return app && findDescendant(app.get(), ATSPI_ROLE_COMBO_BOX, QStringLiteral("Deutsch")) != nullptr;
    }, 5s)) << "the picker does not show the new language";
    // The first dictation's notice has gone: the tray item and the settings window are left.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewableWindowsOf(pid).size() == 2; }, 15s)) << "the overlay stays up";

    dictateBriefly();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return logContains(QStringLiteral("[speech] Erkenner für de-DE angefordert.")); }, 10s))
        << LogReader::text().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(program.processId(), pid) << "the same program, not restarted";
    EXPECT_EQ(LogReader::text().count(QStringLiteral("=== Start ===")), 1);
}

} // namespace

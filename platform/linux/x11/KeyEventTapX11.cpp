#include "platform/linux/x11/KeyEventTapX11.h"

#include "platform/linux/x11/X11Display.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <map>
#include <set>

namespace {

// 2.2, not 2.0: under 2.0 an open menu's keyboard grab hides the raw events.
constexpr int xiMajor = 2;
constexpr int xiMinor = 2;

struct Translation {
    std::int64_t keyCode = KeyEvent::unknownKeyCode;
    std::uint64_t flags = 0;
};

// When the X server goes away, Xlib's default ends the process with exit() from inside whatever
// call noticed it, and a second Xlib call during the program's own end would do so again, cutting
// off the rescue of an open dictation. The tap's connection only reports the loss; Qt notices the
// same loss and ends the program, whose end then rescues what is open.
int quietIOError(Display *)
{
    return 0;
}

void stayOnIOError(Display *, void *) {}

void keepThePrograms(Display *display)
{
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(display, stayOnIOError, nullptr);
}

} // namespace

struct KeyEventTapX11::Connection {
    X11Display display;
    int xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    QMetaObject::Connection aboutToBlock;
    std::array<Translation, 256> keycodes{};
    std::set<int> held;

    ~Connection() { QObject::disconnect(aboutToBlock); }

    std::uint64_t flagsOf(const std::set<int> &keys) const
    {
        std::uint64_t flags = 0;
        for (int k : keys)
            flags |= keycodes[std::size_t(k)].flags;
        return flags;
    }
};

KeyEventTapX11::KeyEventTapX11(std::span<const KeySymbolMapping> keyMap, QObject *parent)
    : KeyEventTap(parent), m_keyMap(keyMap.begin(), keyMap.end())
{
}

KeyEventTapX11::~KeyEventTapX11()
{
    stop();
}

bool KeyEventTapX11::isAvailable() const
{
    if (m_connection)
        return true;
    const X11Display display;
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error))
        return false;
    int major = xiMajor, minor = xiMinor;
    return XIQueryVersion(display.get(), &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
}

bool KeyEventTapX11::start()
{
    stop();
    auto connection = std::make_unique<Connection>();
    Display *display = connection->display.get();
    if (!display)
        return false;
    keepThePrograms(display);
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &connection->xiOpcode, &event, &error))
        return false;
    int major = xiMajor, minor = xiMinor;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return false;

    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XIEventMask mask{XIAllMasterDevices, int(bits.size()), bits.data()};
    XISetMask(bits.data(), XI_RawKeyPress);
    XISetMask(bits.data(), XI_RawKeyRelease);
    {
        // A server that refuses the selection answers with an error, not with a crash of ours.
        X11ErrorTrap errors(connection->display);
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        if (errors.check())
            return false;
    }

    m_connection = std::move(connection);
    rebuildKeycodeTable();
    // Keys already down at the start count for the flags of the first events.
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    for (int k = 0; k < 256; ++k) {
        if (keys[std::size_t(k / 8)] & (1 << (k % 8)))
            m_connection->held.insert(k);
    }

    // Xlib may already hold read events in its queue, so drain also before the loop sleeps.
    m_connection->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(m_connection->notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_connection->aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { drain(); });
    return true;
}

void KeyEventTapX11::stop()
{
    m_connection.reset();
}

bool KeyEventTapX11::exists() const
{
    return bool(m_connection);
}

bool KeyEventTapX11::isEnabled() const
{
    // The X server never switches raw events off for a client.
    return bool(m_connection);
}

void KeyEventTapX11::enable()
{
    if (!m_connection)
        start();
}

KeyboardState KeyEventTapX11::currentState() const
{
    KeyboardState state;
    if (!m_connection)
        return state;
    std::array<char, 32> keys{};
    XQueryKeymap(m_connection->display.get(), keys.data());
    std::set<int> held;
    for (int k = 0; k < 256; ++k) {
        if (keys[std::size_t(k / 8)] & (1 << (k % 8))) {
            held.insert(k);
            state.keysDown.insert(m_connection->keycodes[std::size_t(k)].keyCode);
        }
    }
    state.flags = m_connection->flagsOf(held);
    return state;
}

void KeyEventTapX11::rebuildKeycodeTable()
{
    Display *display = m_connection->display.get();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    m_connection->keycodes.fill({});
    for (int k = minKeycode; k <= maxKeycode && k < 256; ++k) {
        const KeySym symbol = XkbKeycodeToKeysym(display, KeyCode(k), 0, 0);
        for (const KeySymbolMapping &m : m_keyMap) {
            if (symbol != NoSymbol && m.keySymbol == symbol) {
                m_connection->keycodes[std::size_t(k)] = {m.keyCode, m.flags};
                break;
            }
        }
    }
}

void KeyEventTapX11::drain()
{
    // A handler may stop the tap; re-check the connection before every event.
    while (m_connection && XPending(m_connection->display.get()) > 0) {
        Display *display = m_connection->display.get();
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            rebuildKeycodeTable();
            continue;
        }
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_connection->xiOpcode
            || !XGetEventData(display, cookie))
            continue;
        int keycode = -1;
        bool press = false;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            keycode = static_cast<XIRawEvent *>(cookie->data)->detail;
            press = cookie->evtype == XI_RawKeyPress;
        }
        XFreeEventData(display, cookie);
        if (keycode >= 0 && keycode < 256)
            handleRaw(keycode, press);
    }
}

void KeyEventTapX11::handleRaw(int xKeycode, bool press)
{
    const Translation translation = m_connection->keycodes[std::size_t(xKeycode)];
    auto &held = m_connection->held;
    if (press)
        held.insert(xKeycode);
    else
        held.erase(xKeycode);
    KeyEvent event;
    event.keyCode = translation.keyCode;
    event.deviceKeycode = xKeycode;
    event.flags = m_connection->flagsOf(held);
    if (translation.flags != 0)
        event.type = KeyEvent::Type::flagsChanged;
    else
        event.type = press ? KeyEvent::Type::keyDown : KeyEvent::Type::keyUp;
    emit keyEvent(event);
}

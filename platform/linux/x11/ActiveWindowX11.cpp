#include "platform/linux/x11/ActiveWindowX11.h"

#include "platform/linux/x11/X11Display.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

struct XFreeDeleter {
    void operator()(void *data) const
    {
        if (data)
            XFree(data);
    }
};

// A window property's raw items; empty when absent or of another format.
QByteArray windowProperty(Display *display, Window window, Atom property, Atom type, int format)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0, after = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &actualFormat,
                                          &items, &after, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || !raw || actualType != type || actualFormat != format)
        return {};
    // Xlib hands 32-bit items as longs.
    const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
    return QByteArray(reinterpret_cast<const char *>(raw), qsizetype(items) * itemSize);
}

std::optional<unsigned long> cardinal(Display *display, Window window, Atom property, Atom type)
{
    const QByteArray data = windowProperty(display, window, property, type, 32);
    if (data.size() < qsizetype(sizeof(long)))
        return std::nullopt;
    return *reinterpret_cast<const unsigned long *>(data.constData());
}

QString utf8Property(Display *display, Window window, Atom property, Atom utf8)
{
    QByteArray data = windowProperty(display, window, property, utf8, 8);
    if (data.endsWith('\0'))
        data.chop(1);
    return QString::fromUtf8(data);
}

} // namespace

struct ActiveWindowX11::Connection {
    Connection()
    {
        display = x11.get();
        if (!display)
            return;
        activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        wmPid = XInternAtom(display, "_NET_WM_PID", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        gtkApplicationId = XInternAtom(display, "_GTK_APPLICATION_ID", False);
        kdeDesktopFile = XInternAtom(display, "_KDE_NET_WM_DESKTOP_FILE", False);
        timestampProperty = XInternAtom(display, "_QUILLMAR_TIMESTAMP", False);
        root = DefaultRootWindow(display);
        // Our selection on the root window is our own; other clients' selections are unaffected.
        XSelectInput(display, root, PropertyChangeMask);
        // An unmapped window of our own: changing a property on it yields a fresh server time.
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        stampWindow = XCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                                    &attributes);
        XFlush(display);
    }
    ~Connection()
    {
        events.reset();
        if (display)
            XDestroyWindow(display, stampWindow);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The server's current time, for the activation request.
    Time serverTime()
    {
        XChangeProperty(display, stampWindow, timestampProperty, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent event;
        XWindowEvent(display, stampWindow, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    std::optional<Window> active() const
    {
        const auto window = cardinal(display, root, activeWindow, XA_WINDOW);
        return window && *window != None ? std::optional<Window>(Window(*window)) : std::nullopt;
    }

    X11Display x11;
    Display *display = nullptr;
    Atom activeWindow = None, wmPid = None, utf8 = None, gtkApplicationId = None, kdeDesktopFile = None,
         timestampProperty = None;
    Window root = None, stampWindow = None;
    std::unique_ptr<QSocketNotifier> events;
    // The last active window of another process; None until one was seen.
    Window lastOther = None;
};

ActiveWindowX11::ActiveWindowX11()
{
    // Following the active window needs the event loop; without one the tracker only answers.
    if (!QCoreApplication::instance())
        return;
    Connection *c = connection();
    if (!c)
        return;
    c->events = std::make_unique<QSocketNotifier>(ConnectionNumber(c->display), QSocketNotifier::Read);
    QObject::connect(c->events.get(), &QSocketNotifier::activated, c->events.get(), [this] { drainEvents(); });
    noteActiveWindow();
}

ActiveWindowX11::~ActiveWindowX11() = default;

ActiveWindowX11::Connection *ActiveWindowX11::connection() const
{
    if (!m_connection && !m_connectionFailed) {
        auto connection = std::make_unique<Connection>();
        if (connection->x11)
            m_connection = std::move(connection);
        else
            m_connectionFailed = true;
    }
    return m_connection.get();
}

bool ActiveWindowX11::isAvailable() const
{
    return connection() != nullptr;
}

void ActiveWindowX11::drainEvents() const
{
    Connection *c = m_connection.get();
    if (!c)
        return;
    // Reading the property reads further events along with the reply: go on until none is left.
    for (;;) {
        bool activeChanged = false;
        while (XPending(c->display) > 0) {
            XEvent event;
            XNextEvent(c->display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == c->root
                && event.xproperty.atom == c->activeWindow)
                activeChanged = true;
        }
        if (!activeChanged)
            return;
        noteActiveWindow();
    }
}

void ActiveWindowX11::drainSoon() const
{
    // Events a query reads along with its replies would otherwise wait unseen for the next wake-up.
    if (m_connection && m_connection->events)
        QMetaObject::invokeMethod(m_connection->events.get(), [this] { drainEvents(); }, Qt::QueuedConnection);
}

void ActiveWindowX11::noteActiveWindow() const
{
    Connection *c = m_connection.get();
    if (!c)
        return;
    X11ErrorTrap errors(c->x11);
    const auto active = c->active();
    if (!active)
        return;
    // A window without _NET_WM_PID cannot be ours: Qt sets it on every window it makes.
    const auto pid = cardinal(c->display, *active, c->wmPid, XA_CARDINAL);
    if (pid && qint64(*pid) == QCoreApplication::applicationPid())
        return;
    c->lastOther = *active;
}

std::optional<ActiveWindows::WindowId> ActiveWindowX11::active() const
{
    Connection *c = connection();
    if (!c)
        return std::nullopt;
    drainSoon();
    X11ErrorTrap errors(c->x11);
    return c->active();
}

std::optional<ActiveWindows::WindowId> ActiveWindowX11::lastOther() const
{
    drainEvents();
    Connection *c = m_connection.get();
    if (!c || c->lastOther == None)
        return std::nullopt;
    return c->lastOther;
}

std::optional<ActiveWindows::WindowFacts> ActiveWindowX11::facts(WindowId window) const
{
    Connection *c = connection();
    if (!c)
        return std::nullopt;
    drainSoon();
    Display *display = c->display;
    X11ErrorTrap errors(c->x11);
    // A closed window names no application.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, Window(window), &attributes))
        return std::nullopt;

    WindowFacts facts;
    if (const auto pid = cardinal(display, window, c->wmPid, XA_CARDINAL))
        facts.pid = qint32(*pid);
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, window, &hint)) {
        facts.instance = QString::fromLocal8Bit(hint.res_name);
        facts.className = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    facts.gtkApplicationId = utf8Property(display, window, c->gtkApplicationId, c->utf8);
    facts.kdeDesktopFile = utf8Property(display, window, c->kdeDesktopFile, c->utf8);
    return facts;
}

bool ActiveWindowX11::requestActivation(WindowId window) const
{
    Connection *c = connection();
    if (!c)
        return false;
    X11ErrorTrap errors(c->x11);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = c->activeWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // source indication: a pager, which acts for the user
    event.xclient.data.l[1] = long(c->serverTime());
    event.xclient.data.l[2] = long(c->active().value_or(None));
    if (!XSendEvent(c->display, c->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event))
        return false;
    XFlush(c->display);
    return true;
}

bool ActiveWindowX11::hasCompositor() const
{
    Connection *c = connection();
    if (!c)
        return false;
    Display *display = c->x11.get();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.constData(), False)) != None;
}

void ActiveWindowX11::keepOnEveryDesktop(quintptr nativeWindow) const
{
    Connection *c = connection();
    if (!c || nativeWindow == 0)
        return;
    Display *display = c->x11.get();
    // A window gone in between only loses the states.
    X11ErrorTrap errors(c->x11);
    const Window window = Window(nativeWindow);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const std::array<Atom, 3> wanted = {XInternAtom(display, "_NET_WM_STATE_STICKY", False),
                                        XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                                        XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    // A window not yet shown carries the states as a property the window manager reads when it
    // maps the window; the states already there (the toolkit's "above") stay.
    std::vector<Atom> states;
    const QByteArray current = windowProperty(display, window, state, XA_ATOM, 32);
    for (qsizetype i = 0; i + qsizetype(sizeof(long)) <= current.size(); i += qsizetype(sizeof(long))) {
        long value = 0;
        std::memcpy(&value, current.constData() + i, sizeof(long));
        states.push_back(Atom(value));
    }
    for (Atom atom : wanted)
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(states.data()),
                    int(states.size()));
    // Every desktop: the desktop number 0xFFFFFFFF.
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    // Before the toolkit maps the window on its own connection.
    XSync(display, False);
}


#include "platform/linux/WorkspaceX11.h"

#include "platform/core/Clock.h"
#include "platform/linux/X11Display.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>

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

// A Flatpak sandbox names its application in /.flatpak-info.
QString flatpakId(qint32 pid)
{
    QFile info(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    bool inApplication = false;
    while (!info.atEnd()) {
        const QString line = QString::fromUtf8(info.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inApplication = line == QLatin1String("[Application]");
        else if (inApplication && line.startsWith(QLatin1String("name=")))
            return line.mid(5).trimmed();
    }
    return {};
}

QString processName(qint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

struct WorkspaceX11::Connection {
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

WorkspaceX11::WorkspaceX11()
{
    // Following the active window needs the event loop; without one the workspace only answers.
    if (!QCoreApplication::instance())
        return;
    Connection *c = connection();
    if (!c)
        return;
    c->events = std::make_unique<QSocketNotifier>(ConnectionNumber(c->display), QSocketNotifier::Read);
    QObject::connect(c->events.get(), &QSocketNotifier::activated, c->events.get(), [this] { drainEvents(); });
    noteActiveWindow();
}

WorkspaceX11::~WorkspaceX11() = default;

WorkspaceX11::Connection *WorkspaceX11::connection() const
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

void WorkspaceX11::drainEvents() const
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

void WorkspaceX11::drainSoon() const
{
    // Events a query reads along with its replies would otherwise wait unseen for the next wake-up.
    if (m_connection && m_connection->events)
        QMetaObject::invokeMethod(m_connection->events.get(), [this] { drainEvents(); }, Qt::QueuedConnection);
}

void WorkspaceX11::noteActiveWindow() const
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

bool WorkspaceX11::isAvailable() const
{
    return connection() != nullptr;
}

std::optional<RunningApplication> WorkspaceX11::frontmostApplication() const
{
    Connection *c = connection();
    if (!c)
        return std::nullopt;
    drainSoon();
    std::optional<Window> active;
    {
        X11ErrorTrap errors(c->x11);
        active = c->active();
    }
    return active ? applicationOfWindow(*active) : std::nullopt;
}

std::optional<RunningApplication> WorkspaceX11::lastOtherApplication() const
{
    drainEvents();
    Connection *c = m_connection.get();
    if (!c || c->lastOther == None)
        return std::nullopt;
    return applicationOfWindow(c->lastOther);
}

QCoro::Task<bool> WorkspaceX11::activate(RunningApplication application)
{
    drainEvents();
    Connection *c = m_connection.get();
    if (!c || c->lastOther == None)
        co_return false;
    const Window target = c->lastOther;
    const std::optional<RunningApplication> remembered = applicationOfWindow(target);
    if (!remembered || *remembered != application)
        co_return false;
    {
        X11ErrorTrap errors(c->x11);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = c->activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source indication: a pager, which acts for the user
        event.xclient.data.l[1] = long(c->serverTime());
        event.xclient.data.l[2] = long(c->active().value_or(None));
        if (!XSendEvent(c->display, c->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event))
            co_return false;
        XFlush(c->display);
    }

    // The request is only a wish: done once the window manager names the window active.
    Clock &clock = Clock::system();
    const qint64 deadline = clock.monotonicMs() + activationTimeout.count();
    const std::weak_ptr<int> alive = m_alive;
    for (;;) {
        std::optional<Window> active;
        {
            X11ErrorTrap errors(c->x11);
            active = c->active();
        }
        if (active == target)
            co_return true;
        if (clock.monotonicMs() >= deadline)
            co_return false;
        co_await clock.sleep(std::chrono::milliseconds(20));
        if (!alive.lock())
            co_return false;
        drainEvents();
    }
}

std::optional<RunningApplication> WorkspaceX11::applicationOfWindow(unsigned long window) const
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

    RunningApplication app;
    if (const auto pid = cardinal(display, window, c->wmPid, XA_CARDINAL))
        app.processIdentifier = qint32(*pid);

    QString instance, className;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, window, &hint)) {
        instance = QString::fromLocal8Bit(hint.res_name);
        className = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }

    const std::optional<DesktopEntry> entry = matchDesktopEntry(desktopEntries(), instance, className);
    QString id;
    if (app.processIdentifier > 0)
        id = flatpakId(app.processIdentifier);
    if (id.isEmpty())
        id = utf8Property(display, window, c->gtkApplicationId, c->utf8);
    if (id.isEmpty()) {
        id = utf8Property(display, window, c->kdeDesktopFile, c->utf8);
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
    }
    if (id.isEmpty() && entry)
        id = entry->id;
    app.bundleIdentifier = nonEmpty(id);

    QString name = entry ? entry->name : QString();
    if (name.isEmpty() && !id.isEmpty()) {
        for (const DesktopEntry &candidate : desktopEntries())
            if (candidate.id == id)
                name = candidate.name;
    }
    if (name.isEmpty())
        name = className;
    if (name.isEmpty() && app.processIdentifier > 0)
        name = processName(app.processIdentifier);
    app.localizedName = nonEmpty(name);
    app.isTerminal = isTerminal(entry, {id, instance, className});
    return app;
}

std::optional<RunningApplication> WorkspaceX11::runningApplication(qint32 pid) const
{
    if (pid <= 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        return std::nullopt;
    if (auto front = frontmostApplication(); front && front->processIdentifier == pid)
        return front;
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = nonEmpty(flatpakId(pid));
    app.localizedName = nonEmpty(processName(pid));
    return app;
}

bool WorkspaceX11::hasHandler(const QString &mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(int(handlerQueryTimeout.count())) || query.exitStatus() != QProcess::NormalExit)
        return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// xdg-open starts at once even when no program handles the type, and then fails unseen: ask first.
bool WorkspaceX11::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    return hasHandler(QStringLiteral("x-scheme-handler/") + url.scheme()) && QDesktopServices::openUrl(url);
}

bool WorkspaceX11::openFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString type = info.isDir() ? QStringLiteral("inode/directory") : QMimeDatabase().mimeTypeForFile(info).name();
    return hasHandler(type) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool WorkspaceX11::revealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) {
        const auto activatable = bus.interface()->activatableServiceNames();
        if (bus.interface()->isServiceRegistered(fileManager).value()
            || (activatable.isValid() && activatable.value().contains(fileManager))) {
            QDBusMessage call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                               fileManager, QStringLiteral("ShowItems"));
            call.setArguments({QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()}, QString()});
            if (bus.send(call))
                return true;
        }
    }
    return openFile(info.absolutePath());
}

QList<WorkspaceX11::DesktopEntry> WorkspaceX11::readDesktopEntries(const QStringList &folders, const QString &localeName)
{
    const QString language = localeName.section(QLatin1Char('_'), 0, 0);
    const QString fullKey = QStringLiteral("Name[%1]=").arg(localeName);
    const QString languageKey = QStringLiteral("Name[%1]=").arg(language);
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            DesktopEntry entry;
            entry.id = file.completeBaseName();
            if (seen.contains(entry.id))
                continue;
            seen.insert(entry.id);
            QFile input(file.filePath());
            if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            bool inMain = false, hidden = false;
            QString plain, full, lang;
            while (!input.atEnd()) {
                const QString line = QString::fromUtf8(input.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    inMain = line == QLatin1String("[Desktop Entry]");
                    continue;
                }
                if (!inMain)
                    continue;
                if (line.startsWith(QLatin1String("Name=")))
                    plain = line.mid(5);
                else if (line.startsWith(fullKey))
                    full = line.mid(fullKey.size());
                else if (line.startsWith(languageKey))
                    lang = line.mid(languageKey.size());
                else if (line.startsWith(QLatin1String("StartupWMClass=")))
                    entry.startupWMClass = line.mid(15);
                else if (line.startsWith(QLatin1String("Categories=")))
                    entry.terminalEmulator =
                        line.mid(11).split(QLatin1Char(';')).contains(QLatin1String("TerminalEmulator"));
                else if (line == QLatin1String("Hidden=true"))
                    hidden = true;
            }
            if (hidden)
                continue;
            entry.name = !full.isEmpty() ? full : !lang.isEmpty() ? lang : plain;
            entries.append(entry);
        }
    }
    return entries;
}

std::optional<WorkspaceX11::DesktopEntry> WorkspaceX11::matchDesktopEntry(const QList<DesktopEntry> &entries,
                                                                          const QString &instance,
                                                                          const QString &className)
{
    const QStringList keys = {className, instance};
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        for (const DesktopEntry &entry : entries)
            if (entry.startupWMClass.compare(key, Qt::CaseInsensitive) == 0)
                return entry;
    }
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        for (const DesktopEntry &entry : entries) {
            // Reverse-DNS ids end in the program's name: org.gnome.gedit for "gedit".
            if (entry.id.compare(key, Qt::CaseInsensitive) == 0
                || entry.id.endsWith(QLatin1Char('.') + key, Qt::CaseInsensitive))
                return entry;
        }
    }
    return std::nullopt;
}

bool WorkspaceX11::isTerminal(const std::optional<DesktopEntry> &entry, const QStringList &names)
{
    if (entry)
        return entry->terminalEmulator;
    // For terminals started without a desktop entry in reach (a custom build, another prefix).
    static const QStringList known = {
        QStringLiteral("org.gnome.Terminal"), QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.Console"), QStringLiteral("kgx"), QStringLiteral("org.kde.konsole"),
        QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("sakura"),
        QStringLiteral("terminator"), QStringLiteral("tilix"), QStringLiteral("com.gexperts.Tilix"),
        QStringLiteral("guake"), QStringLiteral("tilda"), QStringLiteral("terminology"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("foot"), QStringLiteral("urxvt"),
        QStringLiteral("xterm"), QStringLiteral("uxterm"),
    };
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return !name.isEmpty() && known.contains(name, Qt::CaseInsensitive);
    });
}

bool WorkspaceX11::hasCompositor() const
{
    Connection *c = connection();
    if (!c)
        return false;
    Display *display = c->x11.get();
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

void WorkspaceX11::keepOnEveryDesktop(quintptr nativeWindow)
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

const QList<WorkspaceX11::DesktopEntry> &WorkspaceX11::desktopEntries() const
{
    // Read again only when a folder changed, so a capture costs a few stat calls.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QHash<QString, QDateTime> stamps;
    for (const QString &folder : folders)
        stamps.insert(folder, QFileInfo(folder).lastModified());
    if (stamps != m_entryFolderStamps) {
        m_entries = readDesktopEntries(folders, QLocale().name());
        m_entryFolderStamps = stamps;
    }
    return m_entries;
}

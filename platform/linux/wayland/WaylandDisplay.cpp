#include "platform/linux/wayland/WaylandDisplay.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

using Clock = std::chrono::steady_clock;

namespace {

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

} // namespace

struct WaylandRegistryEvents {
    static void global(void *data, wl_registry *, std::uint32_t name, const char *interface, std::uint32_t version)
    {
        auto *self = static_cast<WaylandDisplay *>(data);
        self->m_globals.push_back({name, QString::fromUtf8(interface), version});
    }
    static void globalRemove(void *data, wl_registry *, std::uint32_t name)
    {
        auto *self = static_cast<WaylandDisplay *>(data);
        std::erase_if(self->m_globals, [name](const WaylandDisplay::Global &global) { return global.name == name; });
    }
    static constexpr wl_registry_listener listener{&global, &globalRemove};
};

void WaylandDisplay::DisplayDisconnect::operator()(wl_display *display) const
{
    wl_display_disconnect(display);
}

void WaylandDisplay::RegistryDestroy::operator()(wl_registry *registry) const
{
    wl_registry_destroy(registry);
}

WaylandDisplay::WaylandDisplay(QObject *parent) : QObject(parent) {}

WaylandDisplay::~WaylandDisplay()
{
    QObject::disconnect(m_beforeSleep);
    m_readable.reset();
    m_writable.reset();
    m_registry.reset();
    // The destroy requests of the backends' objects leave before the connection closes.
    if (get() && !m_lost)
        wl_display_flush(get());
}

Problem WaylandDisplay::open()
{
    if (get())
        return m_lost ? Problem::because(QStringLiteral("Die Wayland-Verbindung ist abgebrochen.")) : Problem::none();
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return Problem::because(QStringLiteral("Keine Wayland-Sitzung (WAYLAND_DISPLAY ist nicht gesetzt)."));
    // libwayland reads WAYLAND_DISPLAY itself: a name under XDG_RUNTIME_DIR or an absolute path.
    std::unique_ptr<wl_display, DisplayDisconnect> connection(wl_display_connect(nullptr));
    if (!connection)
        return Problem::because(QStringLiteral("Keine Verbindung zum Wayland-Compositor: ") +
                                QString::fromLocal8Bit(std::strerror(errno)));
    m_connection = std::move(connection);
    m_registry.reset(wl_display_get_registry(get()));
    wl_registry_add_listener(m_registry.get(), &WaylandRegistryEvents::listener, this);
    if (const Problem problem = roundtrip()) {
        m_registry.reset();
        m_connection.reset();
        m_globals.clear();
        m_lost = false;
        return problem;
    }

    m_readable = std::make_unique<QSocketNotifier>(wl_display_get_fd(get()), QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &WaylandDisplay::readAndDispatch);
    // A full socket buffer (a large keymap, many offers) takes the rest when it can be written.
    m_writable = std::make_unique<QSocketNotifier>(wl_display_get_fd(get()), QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &WaylandDisplay::flush);
    // Requests made anywhere on the main thread go out before the loop sleeps.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_beforeSleep = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WaylandDisplay::flush);
    return Problem::none();
}

std::optional<WaylandDisplay::Global> WaylandDisplay::global(std::string_view interface) const
{
    const QString name = QString::fromUtf8(interface.data(), qsizetype(interface.size()));
    for (const Global &global : m_globals) {
        if (global.interface == name)
            return global;
    }
    return std::nullopt;
}

void *WaylandDisplay::bind(const wl_interface *interface, std::uint32_t maxVersion)
{
    if (!isOpen())
        return nullptr;
    const auto found = global(interface->name);
    if (!found)
        return nullptr;
    return wl_registry_bind(m_registry.get(), found->name, interface, std::min(found->version, maxVersion));
}

int WaylandDisplay::fd() const
{
    return get() ? wl_display_get_fd(get()) : -1;
}

void WaylandDisplay::flush()
{
    if (!isOpen())
        return;
    if (wl_display_flush(get()) < 0) {
        if (errno == EAGAIN) {
            if (m_writable)
                m_writable->setEnabled(true);
            return;
        }
        checkError();
        return;
    }
    if (m_writable)
        m_writable->setEnabled(false);
}

void WaylandDisplay::readAndDispatch()
{
    if (!isOpen())
        return;
    // Events already queued (read by a roundtrip) go first: prepare_read refuses until they are.
    while (wl_display_prepare_read(get()) != 0)
        wl_display_dispatch_pending(get());
    // The notifier said readable, and libwayland reads without blocking.
    if (wl_display_read_events(get()) < 0) {
        checkError();
        return;
    }
    wl_display_dispatch_pending(get());
    flush();
    checkError();
}

void WaylandDisplay::dispatchFor(std::chrono::milliseconds bound)
{
    if (!isOpen())
        return;
    while (wl_display_prepare_read(get()) != 0)
        wl_display_dispatch_pending(get());
    flush();
    pollfd socket{wl_display_get_fd(get()), POLLIN, 0};
    if (::poll(&socket, 1, int(bound.count())) > 0) {
        if (wl_display_read_events(get()) < 0) {
            checkError();
            return;
        }
    } else {
        wl_display_cancel_read(get());
    }
    wl_display_dispatch_pending(get());
    checkError();
}

Problem WaylandDisplay::roundtrip(std::chrono::milliseconds bound)
{
    if (!get() || m_lost)
        return Problem::because(QStringLiteral("Keine Wayland-Verbindung."));
    // wl_display_roundtrip would wait for ever on a compositor that stopped answering.
    bool done = false;
    static constexpr wl_callback_listener listener{
        [](void *data, wl_callback *, std::uint32_t) { *static_cast<bool *>(data) = true; }};
    std::unique_ptr<wl_callback, decltype(&wl_callback_destroy)> callback(wl_display_sync(get()), &wl_callback_destroy);
    wl_callback_add_listener(callback.get(), &listener, &done);
    const auto deadline = Clock::now() + bound;
    while (!done && !m_lost) {
        if (Clock::now() >= deadline)
            return Problem::because(QStringLiteral("Der Wayland-Compositor antwortet nicht."));
        dispatchFor(std::chrono::milliseconds(remainingMs(deadline)));
    }
    if (m_lost)
        return Problem::because(QStringLiteral("Die Wayland-Verbindung ist abgebrochen."));
    return Problem::none();
}

void WaylandDisplay::checkError()
{
    if (m_lost || !get())
        return;
    const int error = wl_display_get_error(get());
    if (error == 0)
        return;
    m_lost = true;
    if (m_readable)
        m_readable->setEnabled(false);
    if (m_writable)
        m_writable->setEnabled(false);
    QString reason;
    const wl_interface *interface = nullptr;
    std::uint32_t id = 0;
    if (error == EPROTO) {
        const std::uint32_t code = wl_display_get_protocol_error(get(), &interface, &id);
        reason = QStringLiteral("Der Wayland-Compositor hat eine Anfrage abgelehnt (%1, Fehler %2).")
                     .arg(interface ? QString::fromUtf8(interface->name) : QStringLiteral("?"))
                     .arg(code);
    } else {
        reason = QStringLiteral("Die Wayland-Verbindung ist abgebrochen: ") + QString::fromLocal8Bit(std::strerror(error));
    }
    emit lost(reason);
}

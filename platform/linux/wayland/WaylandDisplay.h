#pragma once

#include "platform/core/Problem.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;
class QSocketNotifier;

// The one owner of the program's own Wayland connection (Qt gives no handle to its own, and the
// program may run Qt on xcb while the backends still speak Wayland). Connects to $WAYLAND_DISPLAY,
// keeps the registry's globals, and dispatches on the main loop: a notifier on the socket reads and
// dispatches, and the loop flushes our requests before it sleeps. Objects bound through it must be
// destroyed before it.
class WaylandDisplay final : public QObject {
    Q_OBJECT
public:
    struct Global {
        std::uint32_t name = 0;
        QString interface;
        std::uint32_t version = 0;
    };

    explicit WaylandDisplay(QObject *parent = nullptr);
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay &) = delete;
    WaylandDisplay &operator=(const WaylandDisplay &) = delete;

    // Connects and waits (bounded) for the registry's first list of globals. Again after success:
    // nothing happens.
    Problem open();
    bool isOpen() const { return m_connection != nullptr && !m_lost; }
    wl_display *get() const { return m_connection.get(); }

    std::optional<Global> global(std::string_view interface) const;
    bool offers(std::string_view interface) const { return global(interface).has_value(); }
    // Binds the first global of the interface at the lower of its version and `maxVersion`; null
    // when it is not offered. The caller owns the proxy.
    void *bind(const wl_interface *interface, std::uint32_t maxVersion);

    // Sends the requests so far and waits until the compositor has answered them, dispatching
    // what arrives; for set-up, never on a path the user waits on for long.
    Problem roundtrip(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // Sends the requests so far without waiting (the loop also does before it sleeps).
    void flush();
    // Reads and dispatches what the compositor sent, waiting at most `bound` for the first bytes;
    // for callers that wait on something else (a pipe) and must keep the connection served.
    void dispatchFor(std::chrono::milliseconds bound);
    int fd() const;

signals:
    // The connection broke (the compositor ended or refused a request); every proxy is dead.
    void lost(const QString &reason);

private:
    friend struct WaylandRegistryEvents;
    void readAndDispatch();
    void checkError();

    struct DisplayDisconnect {
        void operator()(wl_display *display) const;
    };
    struct RegistryDestroy {
        void operator()(wl_registry *registry) const;
    };

    // Declared in this order so that the registry goes before the connection.
    std::unique_ptr<wl_display, DisplayDisconnect> m_connection;
    std::unique_ptr<wl_registry, RegistryDestroy> m_registry;
    std::vector<Global> m_globals;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QMetaObject::Connection m_beforeSleep;
    bool m_lost = false;
};

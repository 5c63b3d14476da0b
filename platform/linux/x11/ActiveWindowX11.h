#pragma once

#include "platform/linux/workspace/ActiveWindows.h"

#include <memory>
#include <optional>

// The active window on X11 (_NET_ACTIVE_WINDOW, needs a window manager). Own Xlib connection,
// opened on first use: with an event loop it follows changes of _NET_ACTIVE_WINDOW on the root
// window to remember the last active window of another process, and activates a window with an
// EWMH request. Windows are X ids. Main thread only.
class ActiveWindowX11 final : public ActiveWindows {
public:
    ActiveWindowX11();
    ~ActiveWindowX11();
    ActiveWindowX11(const ActiveWindowX11 &) = delete;
    ActiveWindowX11 &operator=(const ActiveWindowX11 &) = delete;

    bool isAvailable() const override;
    std::optional<WindowId> active() const override;
    std::optional<WindowId> lastOther() const override;
    // _NET_WM_PID, WM_CLASS, _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE.
    std::optional<WindowFacts> facts(WindowId window) const override;
    // An EWMH request; false when it could not be sent.
    bool requestActivation(WindowId window) const override;
    // A change of the active window is noted at once.
    void drainEvents() const override;
    void keepOnEveryDesktop(quintptr window) const override;
    // Whether a compositing manager owns _NET_WM_CM_S<screen> (EWMH).
    bool hasCompositor() const override;

private:
    struct Connection;
    Connection *connection() const;
    void drainSoon() const;
    void noteActiveWindow() const;

    mutable std::unique_ptr<Connection> m_connection;
    mutable bool m_connectionFailed = false;
};

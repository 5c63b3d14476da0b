#pragma once

#include <QString>

#include <memory>
#include <optional>

// The active window on X11 (_NET_ACTIVE_WINDOW, needs a window manager). Own Xlib connection,
// opened on first use: with an event loop it follows changes of _NET_ACTIVE_WINDOW on the root
// window to remember the last active window of another process, and activates a window with an
// EWMH request. Windows are X ids. Main thread only.
class ActiveWindowX11 {
public:
    // What a window says about its program; none of it is checked.
    struct WindowFacts {
        qint32 pid = 0; // _NET_WM_PID; 0 when absent
        QString instance, className; // WM_CLASS
        QString gtkApplicationId;    // _GTK_APPLICATION_ID
        QString kdeDesktopFile;      // _KDE_NET_WM_DESKTOP_FILE
    };

    ActiveWindowX11();
    ~ActiveWindowX11();
    ActiveWindowX11(const ActiveWindowX11 &) = delete;
    ActiveWindowX11 &operator=(const ActiveWindowX11 &) = delete;

    bool isAvailable() const;
    std::optional<unsigned long> active() const;
    // The last active window of another process; none until one was seen.
    std::optional<unsigned long> lastOther() const;
    // None for a closed window.
    std::optional<WindowFacts> facts(unsigned long window) const;
    // Asks the window manager to make the window active; false when the request could not be sent.
    bool requestActivation(unsigned long window) const;
    // Handles the events that have arrived: a change of the active window is noted at once.
    void drainEvents() const;
    // Sticky on every desktop, left out of task bar and pager.
    void keepOnEveryDesktop(unsigned long window) const;
    // Whether a compositing manager owns _NET_WM_CM_S<screen> (EWMH).
    bool hasCompositor() const;

private:
    struct Connection;
    Connection *connection() const;
    void drainSoon() const;
    void noteActiveWindow() const;

    mutable std::unique_ptr<Connection> m_connection;
    mutable bool m_connectionFailed = false;
};

#pragma once

#include <QString>

#include <optional>

// Where the workspace learns which window is active: one source per desktop technology (X11,
// sway's IPC, a KWin script, the accessibility bus). Windows are the source's own ids. Main thread
// only.
class ActiveWindows {
public:
    using WindowId = quint64;

    // What a window says about its program; none of it is checked.
    struct WindowFacts {
        qint32 pid = 0;              // 0 when unknown
        QString instance, className; // X11 WM_CLASS; KWin's resource name and class
        QString gtkApplicationId;    // _GTK_APPLICATION_ID: the desktop-entry id itself
        QString kdeDesktopFile;      // _KDE_NET_WM_DESKTOP_FILE: the desktop-entry id itself
        // A Wayland app id (KWin's desktopFileName): names the entry, though not always by its
        // file name (gedit for org.gnome.gedit.desktop).
        QString appId;

        bool operator==(const WindowFacts &) const = default;
    };

    virtual ~ActiveWindows() = default;

    virtual bool isAvailable() const = 0;
    virtual std::optional<WindowId> active() const = 0;
    // The last active window of another process, followed from the moment the source is made;
    // none until one was seen.
    virtual std::optional<WindowId> lastOther() const = 0;
    // None for a closed window.
    virtual std::optional<WindowFacts> facts(WindowId window) const = 0;
    // Asks the desktop to make the window active; false when the request could not be made.
    virtual bool requestActivation(WindowId window) const = 0;
    // Handles the changes that have arrived, so active() and lastOther() are current.
    virtual void drainEvents() const = 0;
    // Sticky on every desktop, left out of task bar and pager (our own windows, by native id).
    virtual void keepOnEveryDesktop(quintptr nativeWindow) const = 0;
    // Whether a compositing manager runs.
    virtual bool hasCompositor() const = 0;
};

#pragma once

#include "platform/core/NoteSink.h"
#include "platform/linux/routes/HotkeyTriggersLinux.h"
#include "platform/linux/sway/SwaySession.h"
#include "platform/services/DesktopReport.h"

#include <functional>
#include <memory>
#include <vector>

class AccessibilityAtspi;
class KeyPoster;
class PanelSurfaces;
class Pasteboard;
class WorkspaceLinux;

// How this desktop serves each need — the hotkey, the paste keys, the clipboard, the panels, the
// frontmost program, the tray, the field reading: one table of routes per need, each route with its name, its
// precondition and the making and opening of its backend, tried in order by one loop
// (`chooseRoute`), which also gives the log line (category "desktop") and the need's row of the
// desktop report. Without a Wayland compositor every need has its X11 route alone.
//
// The clipboard's and the panels' routes answer at once (the compositor's globals); the paste keys'
// and the frontmost program's are awaited (bus services, a script that must report first) while
// the program starts: until their choice is made, the key poster and the frontmost source stand
// for it and serve nothing, and the report says the route is still being sought. The Wayland
// hotkey's table is tried at every start of the hotkey (`HotkeyTriggersLinux`), the X11 one's
// route (the key tap) at once; the tray's whenever a StatusNotifier host comes or goes and at
// every report (an XEmbed tray is asked then). Main thread only; the parts it made must end
// before it. The tables are in files of their own, one per need.
class DesktopRoutes {
public:
    // What the preconditions read of this session, once at start.
    struct Session {
        // A Wayland compositor is named ($WAYLAND_DISPLAY).
        bool wayland = false;
        // $XDG_CURRENT_DESKTOP, a colon-separated list ("ubuntu:GNOME").
        QString currentDesktop;
        SwaySession sway;

        static Session fromEnvironment();
        // Whether the list names the desktop (case aside).
        bool names(QLatin1String desktop) const;
    };

    // The hotkey's backends, one per route; the tests of the table put doubles in.
    struct HotkeyMakers {
        std::function<std::unique_ptr<HotkeyTrigger>()> sway, portal, inputDevices, gnome;
        // The real ones of this session.
        static HotkeyMakers real(const Session &session);
    };
    // The hotkey's table: sway's IPC, the GlobalShortcuts portal, the keyboard devices (where the
    // user allowed them), GNOME's custom shortcut (only where GNOME runs: nothing else runs
    // GNOME's shortcuts).
    static std::vector<HotkeyTriggersLinux::Route> hotkeyRoutes(const Session &session,
                                                                std::function<bool()> readsInputDevices,
                                                                HotkeyMakers makers);

    // Where the routes' lines go: the choices ("desktop"), and what the keyboard devices' route
    // says while it holds the hotkey ("hotkey").
    struct Notes {
        NoteSink desktop;
        NoteSink hotkey;
    };

    // hotkeyReadsInputDevices: the user allowed holding the hotkey through the keyboard devices,
    // for a desktop whose own route only toggles.
    DesktopRoutes(Session session, std::function<bool()> hotkeyReadsInputDevices, Notes notes);
    ~DesktopRoutes();
    DesktopRoutes(const DesktopRoutes &) = delete;
    DesktopRoutes &operator=(const DesktopRoutes &) = delete;

    const Session &session() const;
    Pasteboard &pasteboard();
    KeyPoster &keyPoster();
    // The desktop's own floating surfaces for the overlay and the cards; null where they are
    // windows (X11, GNOME).
    PanelSurfaces *panelSurfaces();
    // The Wayland hotkey; null on X11, where the key tap holds it.
    HotkeyTriggersLinux *hotkeyTrigger();
    // The workspace on the frontmost program's route, whose choice begins here (its last route is
    // the accessibility bus). Made once.
    std::unique_ptr<WorkspaceLinux> makeWorkspace(const AccessibilityAtspi &accessibility);

    // Whether every awaited choice has been made.
    bool isSettled() const;
    // Why no route of this desktop takes the paste keys; none while one does, and while their
    // route is still sought.
    Problem pasteKeysRefusal() const;
    // What this desktop serves of each need and what is missing, the hotkey as it is bound now, the
    // tray and the field reading as they are now.
    DesktopReport report(const AccessibilityAtspi &accessibility) const;
    // The tray's row now; a change is logged.
    DesktopReport::Need tray() const;
    // What the hotkey's row says of a route that only toggles; it points to holding through the
    // keyboard devices only where the settings offer that.
    static QString hotkeyToggleLimit(bool inputDevicesOffered);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

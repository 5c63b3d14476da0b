#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/gnome/HotkeyTriggerGnome.h"
#include "platform/linux/portal/HotkeyTriggerPortal.h"
#include "platform/linux/sway/HotkeyTriggerSway.h"

#include <QCoreApplication>
#include <QDBusConnection>

DesktopRoutes::HotkeyMakers DesktopRoutes::HotkeyMakers::real(const Session &session)
{
    return {
        [sway = session.sway] { return std::make_unique<HotkeyTriggerSway>(sway); },
        [] { return std::make_unique<HotkeyTriggerPortal>(QDBusConnection::sessionBus()); },
        {},
        [] {
            return std::make_unique<HotkeyTriggerGnome>(QDBusConnection::sessionBus(),
                                                        QCoreApplication::applicationFilePath());
        },
    };
}

std::vector<HotkeyTriggersLinux::Route> DesktopRoutes::hotkeyRoutes(const Session &session,
                                                                    std::function<bool()> readsInputDevices,
                                                                    HotkeyMakers makers)
{
    using Route = HotkeyTriggersLinux::Route;
    const SwaySession sway = session.sway;
    const bool gnome = session.names(QLatin1String("GNOME"));
    const QString desktop = session.currentDesktop.isEmpty() ? QStringLiteral("unbekannt") : session.currentDesktop;
    return {
        Route::binding(QStringLiteral("sway-IPC"),
                       [sway] { return sway.isRunning() ? Problem::none() : Problem::because(QStringLiteral("kein sway")); },
                       std::move(makers.sway)),
        Route::binding(QStringLiteral("GlobalShortcuts-Portal"), {}, std::move(makers.portal)),
        // Holding through the keyboard devices is the user's explicit choice, for a desktop
        // whose own route only toggles.
        Route::binding(QStringLiteral("Tastatur-Geräte"),
                       [readsInputDevices] {
                           return readsInputDevices && readsInputDevices()
                                      ? Problem::none()
                                      : Problem::because(QStringLiteral("nicht erlaubt"));
                       },
                       std::move(makers.inputDevices), HotkeyTrigger::Reports::pressAndRelease, true),
        // GNOME's media keys run the custom shortcuts, and only where GNOME's shell grabs the keys
        // for them: elsewhere the setting would be written and nothing would ever run it. The
        // trigger asks the bus for the shell itself.
        Route::binding(QStringLiteral("GNOME-Tastenkürzel"),
                       [gnome, desktop] {
                           return gnome ? Problem::none()
                                        : Problem::because(QStringLiteral("kein GNOME (XDG_CURRENT_DESKTOP=%1)").arg(desktop));
                       },
                       std::move(makers.gnome), HotkeyTrigger::Reports::pressOnly),
    };
}

// The key tap serves it, made by the program beside the routes: the route has no trigger of its own.
NeedTable<HotkeyTrigger> DesktopRoutes::Parts::x11HotkeyTable() const
{
    using Route = DesktopRoute<HotkeyTrigger>;
    return {DesktopReport::hotkey, {Route{QStringLiteral("XInput2 (X11)"), servingAsIs<HotkeyTrigger>({})}}, {}, {}, {}, {}};
}

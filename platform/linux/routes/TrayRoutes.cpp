#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/freedesktop/StatusNotifierWatch.h"

#include <QGuiApplication>

namespace {

// Where no tray serves, a second start is the way in (SecondStartDBus).
const QString kNoTray = QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem Anwendungsmenü) "
                                       "öffnet die Einstellungen");
const QString kTrayCameLater = QStringLiteral("Kam erst nach Quillmar: das Symbol erscheint dort ab dem nächsten "
                                              "Programmstart; bis dahin öffnet ein zweiter Start die Einstellungen");

} // namespace

// The tray's routes answer at once from what is known now: the StatusNotifier host as followed, an
// XEmbed tray as asked.
NeedTable<const SystemTrayX11> DesktopRoutes::Parts::trayTable() const
{
    using Route = DesktopRoute<const SystemTrayX11>;
    NeedTable<const SystemTrayX11> table{DesktopReport::tray, {}, QStringLiteral("keiner"),
                                         QStringLiteral("Kein Infobereich gefunden"), kNoTray, {}};
    const StatusNotifierWatch *watch = statusNotifier.get();
    const bool statusNotifierRun = trayIsStatusNotifier;
    table.routes.push_back(Route{QStringLiteral("StatusNotifier-Host"), servingAsIs<const SystemTrayX11>({}),
                                 [watch, statusNotifierRun] {
                                     if (!watch->hasBus())
                                         return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
                                     if (!watch->hasHost())
                                         return Problem::because(QStringLiteral("keiner auf dem Sitzungsbus"));
                                     if (!statusNotifierRun)
                                         return Problem::because(QStringLiteral("erst nach dem Programmstart gekommen"));
                                     return Problem::none();
                                 }});
    const SystemTrayX11 *x11 = &xembed;
    Route xembedTray{QStringLiteral("XEmbed-Infobereich"), servingAsIs<const SystemTrayX11>({}), [x11, statusNotifierRun] {
        if (statusNotifierRun)
            return Problem::because(QStringLiteral("Qt nutzt in diesem Lauf den StatusNotifier-Host"));
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb"))
            return Problem::because(QStringLiteral("Qt läuft nicht über X11 (%1)").arg(platform));
        return x11->hasManager() ? Problem::none() : Problem::because(QStringLiteral("keiner"));
    }};
    // Either kind serves in full; the other's absence is no news.
    xembedTray.namesRefusals = false;
    table.routes.push_back(std::move(xembedTray));
    return table;
}

DesktopReport::Need DesktopRoutes::tray() const
{
    const Parts &p = *m_parts;
    // An XEmbed tray says nothing when it comes or goes: it is asked now.
    p.tray->choose();
    DesktopReport::Need need = p.tray->reported();
    if (!need.isServed() && p.statusNotifier->hasHost() && !p.trayIsStatusNotifier)
        need.missing = kTrayCameLater;
    return need;
}

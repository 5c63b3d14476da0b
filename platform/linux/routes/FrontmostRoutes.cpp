#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/atspi/ActiveWindowsAtspi.h"
#include "platform/linux/kwin/ActiveWindowsKWin.h"
#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/x11/ActiveWindowX11.h"

#include <QDBusConnection>

NeedTable<ActiveWindows> DesktopRoutes::Parts::frontmostTable(const AccessibilityAtspi &accessibility) const
{
    using Route = DesktopRoute<ActiveWindows>;
    NeedTable<ActiveWindows> table{DesktopReport::frontmost, {}, {}, {}, {}, {}};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("_NET_ACTIVE_WINDOW (X11)"),
                                     servingAsIs<ActiveWindows>([] { return std::make_unique<ActiveWindowX11>(); })});
        return table;
    }
    const SwaySession sway = session.sway;
    Route swayIpc{QStringLiteral("sway-IPC"),
                  openingAwaited<ActiveWindows, ActiveWindowsSway>([sway] { return std::make_unique<ActiveWindowsSway>(sway); },
                                                                   &ActiveWindowsSway::open),
                  [sway] { return sway.isRunning() ? Problem::none() : Problem::because(QStringLiteral("kein sway")); }};
    table.routes.push_back(std::move(swayIpc));
    Route kwin{QStringLiteral("KWin-Skript"),
               openingAwaited<ActiveWindows, ActiveWindowsKWin>(
                   [] { return std::make_unique<ActiveWindowsKWin>(QDBusConnection::sessionBus()); }, &ActiveWindowsKWin::open)};
    kwin.namesRefusals = false;
    table.routes.push_back(std::move(kwin));
    // GNOME tells no client which window is active; the accessibility bus knows it for some programs only.
    const AccessibilityAtspi *bus = &accessibility;
    Route atspi{QStringLiteral("Barrierefreiheit (AT-SPI)"),
                servingAsIs<ActiveWindows>([bus] { return std::make_unique<ActiveWindowsAtspi>(*bus); })};
    atspi.limit = QStringLiteral("nur für Programme, die ihr aktives Fenster melden; „An Cursorposition einfügen“ holt "
                                 "das Programm nicht nach vorn");
    table.routes.push_back(std::move(atspi));
    return table;
}

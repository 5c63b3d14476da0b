#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/wayland/PanelSurfacesLayerShell.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/services/PanelSurfaces.h"

NeedTable<PanelSurfaces> DesktopRoutes::Parts::panelsTable() const
{
    using Route = DesktopRoute<PanelSurfaces>;
    NeedTable<PanelSurfaces> table{DesktopReport::overlay, {}, {}, {}, {}, {}};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("X11-Fenster"), servingAsIs<PanelSurfaces>({})});
        return table;
    }
    // Layer-shell surfaces where the compositor has them (sway, KWin); else windows through
    // Xwayland, which GNOME leaves unmanaged at the bottom centre.
    if (connected) {
        WaylandDisplay *display = wayland.get();
        Route layerShell{QStringLiteral("wlr-layer-shell"),
                         openingAtOnce<PanelSurfaces, PanelSurfacesLayerShell>(
                             [display] { return std::make_unique<PanelSurfacesLayerShell>(*display); },
                             &PanelSurfacesLayerShell::open)};
        layerShell.refusalLabel = QStringLiteral("kein layer-shell");
        table.routes.push_back(std::move(layerShell));
    }
    table.routes.push_back(Route{QStringLiteral("X11-Fenster über Xwayland"), servingAsIs<PanelSurfaces>({})});
    return table;
}

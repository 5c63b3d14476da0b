#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/wayland/PasteboardDataControl.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/x11/PasteboardX11.h"
#include "platform/services/Pasteboard.h"

NeedTable<Pasteboard> DesktopRoutes::Parts::clipboardTable() const
{
    using Route = DesktopRoute<Pasteboard>;
    NeedTable<Pasteboard> table{DesktopReport::clipboard, {}, QStringLiteral("keine"),
                                QStringLiteral("Zwischenablage über X11 nicht nutzbar"),
                                QStringLiteral("Weder wlr-data-control noch X11 über Xwayland; das Programm mit "
                                               "QT_QPA_PLATFORM=xcb starten"),
                                [](const QString &) { return std::make_unique<PasteboardX11>(); }};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("X11"), servingAsIs<Pasteboard>([] { return std::make_unique<PasteboardX11>(); })});
        return table;
    }
    if (connected) {
        WaylandDisplay *display = wayland.get();
        table.routes.push_back(Route{QStringLiteral("wlr-data-control"),
                                     openingAtOnce<Pasteboard, PasteboardDataControl>(
                                         [display] { return std::make_unique<PasteboardDataControl>(*display); },
                                         &PasteboardDataControl::open)});
    }
    table.routes.push_back(Route{QStringLiteral("X11 über Xwayland"), [] {
        return [](std::unique_ptr<PasteboardX11> x11) -> QCoro::Task<Opened<Pasteboard>> {
            if (x11->isAvailable())
                co_return Opened<Pasteboard>{std::move(x11), Problem::none()};
            co_return Opened<Pasteboard>{nullptr, Problem::because(QStringLiteral("Qt läuft nicht über Xwayland (QT_QPA_PLATFORM=%1)")
                                                                      .arg(qEnvironmentVariable("QT_QPA_PLATFORM")))};
        }(std::make_unique<PasteboardX11>());
    }});
    return table;
}

#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/atspi/AccessibilityAtspi.h"

// Asked again at every report: the user may turn the accessibility bus on meanwhile.
NeedTable<const AccessibilityAtspi> DesktopRoutes::Parts::fieldReadingTable(const AccessibilityAtspi &accessibility)
{
    using Route = DesktopRoute<const AccessibilityAtspi>;
    const AccessibilityAtspi *bus = &accessibility;
    return {DesktopReport::fieldReading,
            {Route{QStringLiteral("AT-SPI"), servingAsIs<const AccessibilityAtspi>({}),
                   [bus] {
                       if (!bus->isAvailable())
                           return Problem::because(QStringLiteral("Kein Barrierefreiheits-Bus (AT-SPI) in dieser Sitzung"));
                       if (!bus->isProcessTrusted())
                           return Problem::because(
                               QStringLiteral("Barrierefreiheit ist aus: unter Berechtigungen → Bedienungshilfen einschalten"));
                       return Problem::none();
                   }}},
            {}, {}, {}, {}};
}

#include "platform/services/DesktopReport.h"

#include <QStringList>

QString DesktopReport::Need::summary() const
{
    if (!isServed())
        return missing.isEmpty() ? QStringLiteral("fehlt") : QStringLiteral("fehlt – ") + missing;
    return missing.isEmpty() ? route : route + QStringLiteral(" – ") + missing;
}

QString DesktopReport::desktopName(const QString &currentDesktop, bool swaySocket, bool wayland)
{
    const QString session = wayland ? QStringLiteral("Wayland") : QStringLiteral("X11");
    QString name;
    // The last entry names the desktop itself; the ones before it a distribution's flavour.
    const QStringList entries = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entry.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("KDE Plasma");
        else if (entry.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("GNOME");
        else if (entry.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("sway");
    }
    if (name.isEmpty() && swaySocket)
        name = QStringLiteral("sway");
    if (name.isEmpty() && !entries.isEmpty())
        name = entries.last();
    if (name.isEmpty())
        return wayland ? QStringLiteral("unbekannter Wayland-Desktop") : session;
    return name + QStringLiteral(" (") + session + QLatin1Char(')');
}

std::vector<DesktopReport::Need> DesktopReport::unserved() const
{
    std::vector<Need> missing;
    for (const Need &need : needs) {
        if (!need.isServed())
            missing.push_back(need);
    }
    return missing;
}

DesktopReport::Need DesktopReport::need(const QString &name) const
{
    for (const Need &need : needs) {
        if (need.name == name)
            return need;
    }
    return {};
}

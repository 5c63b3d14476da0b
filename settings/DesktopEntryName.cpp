#include "settings/DesktopEntryName.h"

#include "platform/core/DesktopEntries.h"

#include <QLocale>
#include <QStandardPaths>

namespace DesktopEntryName {

namespace {

std::optional<QString> nameOf(const DesktopEntries::Entry &entry)
{
    if (entry.hidden || entry.name.isEmpty())
        return std::nullopt;
    return entry.name;
}

} // namespace

std::optional<QString> parse(const QString &entryText, const QString &locale)
{
    return nameOf(DesktopEntries::parse(entryText, locale));
}

std::optional<QString> of(const QString &applicationId)
{
    // An id from another program's window: never a path.
    if (applicationId.isEmpty() || applicationId.contains(QLatin1Char('/')) || applicationId.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, applicationId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<DesktopEntries::Entry> entry = DesktopEntries::readFile(path, QLocale().name());
    return entry ? nameOf(*entry) : std::nullopt;
}

} // namespace DesktopEntryName

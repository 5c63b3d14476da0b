#include "settings/DesktopEntryName.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

namespace DesktopEntryName {

std::optional<QString> parse(const QString &entryText, const QString &locale)
{
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    const QStringList keys{QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language),
                           QStringLiteral("Name")};
    QString found[3];
    bool inEntry = false;
    for (const QString &raw : entryText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            if (key == keys[i] && found[i].isEmpty())
                found[i] = value;
        }
    }
    for (const QString &name : found) {
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

std::optional<QString> of(const QString &applicationId)
{
    // An id from another program's window: never a path.
    if (applicationId.isEmpty() || applicationId.contains(QLatin1Char('/')) || applicationId.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, applicationId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Entries are small; a huge file is not one.
    return parse(QString::fromUtf8(file.read(256 * 1024)), QLocale().name());
}

} // namespace DesktopEntryName

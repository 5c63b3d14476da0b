#include "platform/core/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace DesktopEntries {

Entry parse(const QString &text, const QString &locale)
{
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    const std::array<QString, 3> nameKeys{QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language),
                                          QStringLiteral("Name")};
    std::array<std::optional<QString>, 3> names;
    std::optional<QString> windowClass, categories, hidden;
    Entry entry;
    bool inEntry = false;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QStringView value = line.mid(equals + 1).trimmed();
        const auto keep = [&](std::optional<QString> &slot) {
            if (!slot)
                slot = value.toString();
        };
        for (std::size_t i = 0; i < nameKeys.size(); ++i)
            if (key == nameKeys[i] && !value.isEmpty())
                keep(names[i]);
        if (key == QLatin1String("StartupWMClass"))
            keep(windowClass);
        else if (key == QLatin1String("Categories"))
            keep(categories);
        else if (key == QLatin1String("Hidden"))
            keep(hidden);
    }
    for (const std::optional<QString> &name : names) {
        if (name) {
            entry.name = *name;
            break;
        }
    }
    entry.startupWMClass = windowClass.value_or(QString());
    entry.terminalEmulator = categories && categories->split(QLatin1Char(';')).contains(QLatin1String("TerminalEmulator"));
    entry.hidden = hidden == QLatin1String("true");
    return entry;
}

std::optional<Entry> readFile(const QString &path, const QString &locale)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed tells a file at the limit from a longer one, whatever size it reports.
    const QByteArray content = file.read(maxFileBytes + 1);
    if (content.size() > maxFileBytes)
        return std::nullopt;
    Entry entry = parse(QString::fromUtf8(content), locale);
    entry.id = QFileInfo(path).completeBaseName();
    return entry;
}

QList<Entry> readFolders(const QStringList &folders, const QString &locale)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString id = file.completeBaseName();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<Entry> entry = readFile(file.filePath(), locale);
            if (entry && !entry->hidden)
                entries.append(*entry);
        }
    }
    return entries;
}

std::optional<Entry> match(const QList<Entry> &entries, const QString &instance, const QString &className)
{
    const QStringList keys = {className, instance};
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        for (const Entry &entry : entries)
            if (entry.startupWMClass.compare(key, Qt::CaseInsensitive) == 0)
                return entry;
    }
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        for (const Entry &entry : entries) {
            // Reverse-DNS ids end in the program's name: org.gnome.gedit for "gedit".
            if (entry.id.compare(key, Qt::CaseInsensitive) == 0
                || entry.id.endsWith(QLatin1Char('.') + key, Qt::CaseInsensitive))
                return entry;
        }
    }
    return std::nullopt;
}

bool isTerminal(const std::optional<Entry> &entry, const QStringList &names)
{
    if (entry)
        return entry->terminalEmulator;
    // For terminals started without a desktop entry in reach (a custom build, another prefix).
    static const QStringList known = {
        QStringLiteral("org.gnome.Terminal"), QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.Console"), QStringLiteral("kgx"), QStringLiteral("org.kde.konsole"),
        QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("sakura"),
        QStringLiteral("terminator"), QStringLiteral("tilix"), QStringLiteral("com.gexperts.Tilix"),
        QStringLiteral("guake"), QStringLiteral("tilda"), QStringLiteral("terminology"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("foot"), QStringLiteral("urxvt"),
        QStringLiteral("xterm"), QStringLiteral("uxterm"),
    };
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return !name.isEmpty() && known.contains(name, Qt::CaseInsensitive);
    });
}

} // namespace DesktopEntries

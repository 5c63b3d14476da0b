#include "platform/linux/freedesktop/DesktopEntryLaunch.h"

#include "platform/core/DesktopEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace DesktopEntryLaunch {

namespace {

struct Keys {
    std::optional<QString> exec;
    QString name;
    QString icon;
    bool terminal = false;
    std::optional<bool> hidden;
};

// The string escapes of a desktop entry's values (\s \n \t \r \\); Exec's own quoting comes after.
QString unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default: out += u'\\'; out += value[i]; break;
        }
    }
    return out;
}

Keys keysOf(const QString &text)
{
    Keys keys;
    bool inEntry = false;
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || line.startsWith(u'#') || equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QStringView value = line.mid(equals + 1).trimmed();
        // The first of a repeated key counts, as in the other readers of entries.
        if (key == QLatin1String("Exec") && !keys.exec)
            keys.exec = unescaped(value);
        else if (key == QLatin1String("Name") && keys.name.isEmpty())
            keys.name = unescaped(value);
        else if (key == QLatin1String("Icon") && keys.icon.isEmpty())
            keys.icon = unescaped(value);
        else if (key == QLatin1String("Terminal"))
            keys.terminal = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden") && !keys.hidden)
            keys.hidden = value == QLatin1String("true");
    }
    return keys;
}

// Exec's arguments: separated by blanks; a double-quoted one may hold blanks, and inside the
// quotes a backslash takes the next of " ` $ \ as itself. Each with whether it was quoted.
std::optional<QList<std::pair<QString, bool>>> split(const QString &exec)
{
    QList<std::pair<QString, bool>> arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append({current, quoted});
            current.clear();
            inArgument = quoted = false;
        } else if (c == u'"') {
            inQuotes = inArgument = quoted = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (inArgument)
        arguments.append({current, quoted});
    return arguments;
}

} // namespace

std::optional<Command> command(const QString &entryText, const QString &entryPath, const QString &file)
{
    const Keys keys = keysOf(entryText);
    // Hidden=true is how an entry is deleted (a user's own copy hides the system's); NoDisplay
    // only keeps it out of the menus, and such an entry still opens files.
    if (!keys.exec || keys.hidden.value_or(false))
        return std::nullopt;
    const std::optional<QList<std::pair<QString, bool>>> words = split(*keys.exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    Command result;
    result.terminal = keys.terminal;
    bool fileGiven = false;
    for (const auto &[word, quoted] : *words) {
        // Field codes stand outside quotes; a quoted percent sign is the character itself.
        if (quoted) {
            result.arguments << word;
            continue;
        }
        if (word == QLatin1String("%i")) {
            if (!keys.icon.isEmpty())
                result.arguments << QStringLiteral("--icon") << keys.icon;
            continue;
        }
        QString out;
        bool removedOnly = true;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != u'%' || i + 1 == word.size()) {
                out += word[i];
                removedOnly = false;
                continue;
            }
            switch (word[++i].unicode()) {
            case u'f': case u'F': case u'u': case u'U':
                out += file;
                fileGiven = true;
                removedOnly = false;
                break;
            case u'c': out += keys.name; removedOnly = false; break;
            case u'k': out += entryPath; removedOnly = false; break;
            case u'%': out += u'%'; removedOnly = false; break;
            default: break; // %d %D %n %N %v %m are gone from the rules; an unknown one gives nothing
            }
        }
        if (!out.isEmpty() || !removedOnly)
            result.arguments << out;
    }
    if (result.arguments.isEmpty() || result.arguments.front().isEmpty())
        return std::nullopt;
    if (!fileGiven)
        result.arguments << file;
    return result;
}

std::optional<QString> findEntry(const QString &id)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(u'/') || id.startsWith(u'.'))
        return std::nullopt;
    // The id of an entry in a subfolder joins the folders with "-": try the file name as it is, then
    // each dash as a folder.
    QStringList names{id};
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1))
        names << id.left(dash) + u'/' + id.mid(dash + 1);
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QString &name : names)
            if (const QFileInfo info(folder + u'/' + name); info.isFile())
                return info.filePath();
    return std::nullopt;
}

bool launch(const QString &id, const QString &file)
{
    const std::optional<QString> path = findEntry(id);
    if (!path)
        return false;
    QFile entry(*path);
    if (!entry.open(QIODevice::ReadOnly) || entry.size() > DesktopEntries::maxFileBytes)
        return false;
    const std::optional<Command> found =
        command(QString::fromUtf8(entry.read(DesktopEntries::maxFileBytes)), *path, file);
    if (!found)
        return false;
    QStringList arguments = found->arguments;
    if (found->terminal) {
        // What xdg-open does for such an entry: Debian's terminal of choice.
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty())
            return false;
        arguments = QStringList{terminal, QStringLiteral("-e")} + arguments;
    }
    const QString program = arguments.takeFirst();
    return QProcess::startDetached(program, arguments);
}

} // namespace DesktopEntryLaunch

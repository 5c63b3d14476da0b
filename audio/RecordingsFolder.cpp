#include "audio/RecordingsFolder.h"

#include "base/Brand.h"
#include "platform/core/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A note larger than this is not one of ours.
constexpr qint64 kMaximumNoteBytes = 4096;

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

// Creates one folder 0700 when missing; then it must be a real folder of this user (lstat: a link
// is refused, never followed).
std::optional<QString> ownFolder(const QString &folder, bool narrow)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return quoted(folder) + QStringLiteral(" lässt sich nicht anlegen: ") + QString::fromLocal8Bit(std::strerror(errno));
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return quoted(folder) + QStringLiteral(" ist nicht lesbar: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return quoted(folder) + QStringLiteral(" ist ein Link, kein eigener Ordner.");
    if (!S_ISDIR(info.st_mode))
        return quoted(folder) + QStringLiteral(" ist kein Ordner.");
    if (info.st_uid != ::geteuid())
        return quoted(folder) + QStringLiteral(" gehört einem anderen Benutzer.");
    if (narrow && (info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return quoted(folder) + QStringLiteral(" lässt sich nicht auf den Besitzer beschränken.");
    return std::nullopt;
}

// The boot and the start time of a process tell it apart from a later one with the same number.
QByteArray bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Field 22 of /proc/<pid>/stat, counted after the command name (which may hold blanks and parentheses).
QByteArray startTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.read(kMaximumNoteBytes);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Field 3 (the state) is the first after the name; the start time is field 22.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

QByteArray noteOf(qint64 pid)
{
    return QByteArray::number(pid) + ' ' + startTime(pid) + ' ' + bootId() + '\n';
}

} // namespace

namespace RecordingsFolder {

QString path()
{
    return Folders::stateHome() + QLatin1Char('/') + Brand::productName + QStringLiteral("/recordings");
}

std::optional<QString> prepare(const QString &folder)
{
    const QString parent = QFileInfo(folder).path();
    // The levels above the program's folder are the user's own (the XDG state folder): made the
    // ordinary way when missing.
    if (!QDir().mkpath(QFileInfo(parent).path()))
        return quoted(QFileInfo(parent).path()) + QStringLiteral(" lässt sich nicht anlegen.");
    // A planted parent would let its owner swap the folder below it.
    if (auto problem = ownFolder(parent, true))
        return problem;
    return ownFolder(folder, true);
}

bool makePrivate(const QString &file)
{
    return ::chmod(QFile::encodeName(file).constData(), 0600) == 0;
}

QString ownerNotePath(const QString &recording)
{
    const QFileInfo info(recording);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".owner");
}

bool writeOwnerNote(const QString &recording)
{
    // A plain write, not synced: it runs on the main thread at every start of a dictation, and a
    // note lost to a power loss only makes its recording one that was left behind.
    QFile note(ownerNotePath(recording));
    const QByteArray bytes = noteOf(::getpid());
    if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate) || !makePrivate(note.fileName())
        || note.write(bytes) != bytes.size() || !note.flush()) {
        note.remove();
        return false;
    }
    return true;
}

bool ownerRuns(const QString &recording)
{
    QFile note(ownerNotePath(recording));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = note.read(kMaximumNoteBytes).simplified().split(' ');
    if (fields.size() != 3)
        return false;
    bool numeric = false;
    const qint64 pid = fields[0].toLongLong(&numeric);
    if (!numeric || pid <= 0)
        return false;
    const QByteArray now = noteOf(pid).trimmed();
    // Gone when the number is free, or names a process that started later, or in another boot.
    return !startTime(pid).isEmpty() && now == fields.join(' ');
}

} // namespace RecordingsFolder

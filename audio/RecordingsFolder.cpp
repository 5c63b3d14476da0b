#include "audio/RecordingsFolder.h"

#include "base/Brand.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A note larger than this is not one of ours.
constexpr qint64 kMaximumNoteBytes = 4096;

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

// Makes one folder 0700 below `parentFd` when missing and opens it without following a link; then
// the open folder itself must be a folder of this user (checked on the descriptor, so nothing can
// be swapped in between). A folder of ours with wider rights is narrowed. The descriptor, or none
// with the reason in `problem`.
UniqueFd openOwnFolder(int parentFd, const QString &folder, Problem &problem)
{
    const QByteArray name = QFile::encodeName(parentFd == AT_FDCWD ? folder : QFileInfo(folder).fileName());
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST) {
        problem = Problem::because(quoted(folder) + QStringLiteral(" lässt sich nicht anlegen: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    UniqueFd fd(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        struct stat info {};
        if (error == ELOOP || (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)))
            problem = Problem::because(quoted(folder) + QStringLiteral(" ist ein Link, kein eigener Ordner."));
        else if (error == ENOTDIR)
            problem = Problem::because(quoted(folder) + QStringLiteral(" ist kein Ordner."));
        else
            problem = Problem::because(quoted(folder) + QStringLiteral(" ist nicht lesbar: ") + QString::fromLocal8Bit(std::strerror(error)));
        return {};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = Problem::because(quoted(folder) + QStringLiteral(" ist kein Ordner."));
    } else if (info.st_uid != ::geteuid()) {
        problem = Problem::because(quoted(folder) + QStringLiteral(" gehört einem anderen Benutzer."));
    } else if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
        problem = Problem::because(quoted(folder) + QStringLiteral(" lässt sich nicht auf den Besitzer beschränken."));
    } else {
        return fd;
    }
    return {};
}

// The boot and the start time of a process tell it apart from a later one with the same number.
QByteArray bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// What /proc/<pid>/stat tells of a process: its state (field 3) and its start time (field 22),
// counted after the command name (which may hold blanks and parentheses).
struct ProcessStat {
    char state = 0;
    QByteArray startTime;
};

std::optional<ProcessStat> processStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(kMaximumNoteBytes);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Field 3 is the first after the name; the start time is field 22.
    if (fields.size() <= 19 || fields[0].size() != 1)
        return std::nullopt;
    return ProcessStat{fields[0][0], fields[19]};
}

QByteArray noteOf(qint64 pid)
{
    const std::optional<ProcessStat> stat = processStat(pid);
    return QByteArray::number(pid) + ' ' + (stat ? stat->startTime : QByteArray()) + ' ' + bootId() + '\n';
}

} // namespace

namespace RecordingsFolder {

QString path()
{
    return Folders::stateHome() + QLatin1Char('/') + Brand::productName + QStringLiteral("/recordings");
}

Open::Open(const QString &folder) : m_folder(folder)
{
    const QString parent = QFileInfo(folder).path();
    // The levels above the program's folder are the user's own (the XDG state folder): made the
    // ordinary way when missing.
    if (!QDir().mkpath(QFileInfo(parent).path())) {
        m_problem = Problem::because(quoted(QFileInfo(parent).path()) + QStringLiteral(" lässt sich nicht anlegen."));
        return;
    }
    // A planted parent would let its owner swap the folder below it.
    const UniqueFd parentFd = openOwnFolder(AT_FDCWD, parent, m_problem);
    if (!parentFd)
        return;
    m_fd = openOwnFolder(parentFd.get(), folder, m_problem);
}

UniqueFd Open::create(const QString &name) const
{
    return UniqueFd(::openat(m_fd.get(), QFile::encodeName(name).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

Problem Open::replace(const QString &name, const QByteArray &bytes) const
{
    if (!m_fd)
        return Problem::because(m_problem ? m_problem.reason() : quoted(m_folder) + QStringLiteral(" ist nicht geöffnet."));
    return PrivateFiles::writeAtomically(m_fd.get(), name, bytes, PrivateFiles::Durability::unsynced);
}

std::optional<QByteArray> Open::read(const QString &name, qint64 limit) const
{
    UniqueFd fd(::openat(m_fd.get(), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    QFile file;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit
        || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return file.read(limit);
}

void Open::remove(const QString &name) const
{
    if (m_fd)
        ::unlinkat(m_fd.get(), QFile::encodeName(name).constData(), 0);
}

bool Open::holdsFile(const QString &name) const
{
    struct stat info {};
    return m_fd && ::fstatat(m_fd.get(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(info.st_mode);
}

Problem Open::moveOut(const QString &name, const QString &target) const
{
    const QByteArray from = QFile::encodeName(name);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(m_fd.get(), from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // A file system without that flag: the target's name is a fresh one all the same.
    if (errno == EINVAL && ::renameat(m_fd.get(), from.constData(), AT_FDCWD, to.constData()) == 0)
        return {};
    if (errno != EXDEV)
        return Problem::because(quoted(name) + QStringLiteral(" ließ sich nicht verschieben: ") + PrivateFiles::reason(errno));
    if (Problem copied = PrivateFiles::copyFile(m_fd.get(), name, target))
        return copied;
    ::unlinkat(m_fd.get(), from.constData(), 0);
    return {};
}

Problem prepare(const QString &folder)
{
    Open open(folder);
    return open.problem();
}

QString ownerNotePath(const QString &recording)
{
    const QFileInfo info(recording);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".owner");
}

bool writeOwnerNote(const Open &folder, const QString &recordingName)
{
    // A plain write, not synced: it runs on the main thread at every start of a dictation, and a
    // note lost to a power loss only makes its recording one that was left behind.
    const QString name = QFileInfo(ownerNotePath(recordingName)).fileName();
    const UniqueFd fd = folder.isOpen() ? folder.create(name) : UniqueFd();
    if (!fd)
        return false;
    QFile note;
    const QByteArray bytes = noteOf(::getpid());
    // Unbuffered, so that a full disk shows in the write itself and not in a close we cannot check.
    const bool written = note.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)
        && note.write(bytes) == bytes.size();
    note.close();
    if (!written) {
        folder.remove(name);
        return false;
    }
    return true;
}

bool writeOwnerNote(const QString &recording)
{
    const Open folder(QFileInfo(recording).path());
    return folder.isOpen() && writeOwnerNote(folder, QFileInfo(recording).fileName());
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
    // Gone when the number is free, or names a process that started later or in another boot, or
    // one that has ended and waits to be reaped (killed, its parent not yet told): a recording of a
    // copy killed a moment ago is rescued at once, not at the start after this one.
    const std::optional<ProcessStat> stat = processStat(pid);
    if (!stat || stat->startTime.isEmpty() || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x')
        return false;
    return QByteArray::number(pid) + ' ' + stat->startTime + ' ' + bootId() == fields.join(' ');
}

int removeStrayNotes(const QString &folder)
{
    const Open open(folder);
    if (!open.isOpen())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.owner"), QStringLiteral("*.neu")}, QDir::Files | QDir::Hidden)) {
        const QString base = name.left(name.indexOf(QLatin1Char('.')));
        const QString recording = open.filePath(base + QLatin1Char('.') + QStringLiteral("caf"));
        if (QFileInfo::exists(recording) || ownerRuns(recording))
            continue;
        open.remove(name);
        ++removed;
    }
    return removed;
}

} // namespace RecordingsFolder

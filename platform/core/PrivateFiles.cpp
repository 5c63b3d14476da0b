#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

// A descriptor closed on every path out.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now and reports the close's own error (NFS and some disks report a failed write
    // only there).
    int close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}

} // namespace

namespace PrivateFiles {

QString reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("der Datenträger ist voll");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ELOOP:
        return QStringLiteral("an seiner Stelle steht ein Link");
    case EEXIST:
        return QStringLiteral("die Datei gibt es schon");
    case ENOENT:
        return QStringLiteral("der Ordner fehlt");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    default:
        return QStringLiteral("Systemfehler ") + QString::number(error) + QStringLiteral(" (")
            + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
    }
}

Problem makeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString built;
    for (const QString &part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(built);
        // Only the missing levels are made: an existing one may be a folder we cannot write.
        struct stat info {};
        if (::stat(name.constData(), &info) == 0 || ::mkdir(name.constData(), folderMode) == 0 || errno == EEXIST)
            continue;
        return Problem::because(quoted(built) + QStringLiteral(" lässt sich nicht anlegen: ") + reason(errno));
    }
    if (!QFileInfo(clean).isDir())
        return Problem::because(quoted(clean) + QStringLiteral(" ist kein Ordner."));
    return {};
}

Problem writeAtomically(int folderFd, const QString &name, const QByteArray &bytes, Durability durability)
{
    const QByteArray target = QFile::encodeName(name);
    // One writer per file at a time: a temporary a kill left behind is simply replaced.
    const QByteArray temporary = target + ".neu";
    ::unlinkat(folderFd, temporary.constData(), 0);
    const auto failed = [&](int error) {
        ::unlinkat(folderFd, temporary.constData(), 0);
        return Problem::because(quoted(QFileInfo(name).fileName()) + QStringLiteral(" ließ sich nicht schreiben: ")
                       + reason(error));
    };
    Fd file(::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
    if (file.get() < 0)
        return Problem::because(quoted(QFileInfo(name).fileName()) + QStringLiteral(" ließ sich nicht anlegen: ") + reason(errno));
    if (const int error = writeAll(file.get(), bytes.constData(), bytes.size()))
        return failed(error);
    if (durability == Durability::synced && ::fsync(file.get()) != 0)
        return failed(errno);
    if (const int error = file.close())
        return failed(error);
    if (::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0)
        return failed(errno);
    return {};
}

Problem copyFile(const QString &source, const QString &target)
{
    return copyFile(-100 /* AT_FDCWD */, source, target);
}

Problem copyFile(int folderFd, const QString &source, const QString &target)
{
    Fd in(::openat(folderFd, QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return Problem::because(quoted(QFileInfo(source).fileName()) + QStringLiteral(" ist nicht lesbar: ") + reason(errno));
    const QByteArray out = QFile::encodeName(target);
    Fd file(::open(out.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
    if (file.get() < 0)
        return Problem::because(quoted(QFileInfo(target).fileName()) + QStringLiteral(" ließ sich nicht anlegen: ") + reason(errno));
    const auto failed = [&](int error) {
        ::unlink(out.constData());
        return Problem::because(quoted(QFileInfo(source).fileName()) + QStringLiteral(" ließ sich nicht kopieren: ")
                       + reason(error));
    };
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            break;
        if (const int error = writeAll(file.get(), buffer, got))
            return failed(error);
    }
    if (const int error = file.close())
        return failed(error);
    return {};
}

bool narrow(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) == 0)
        return false;
    return ::chmod(name.constData(), S_ISDIR(info.st_mode) ? folderMode : fileMode) == 0;
}

} // namespace PrivateFiles

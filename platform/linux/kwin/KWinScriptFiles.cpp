#include "platform/linux/kwin/KWinScriptFiles.h"

#include "platform/core/UniqueFd.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("quillmar-kwin-");

// Whether a process of this number exists; one of another user counts as existing.
bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

namespace KWinScriptFiles {

std::unique_ptr<QTemporaryFile> write(const QString &folder, const QString &text)
{
    auto file = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/') + kPrefix
                                                 + QString::number(QCoreApplication::applicationPid())
                                                 + QStringLiteral("-XXXXXX.js"));
    if (!file->open())
        return nullptr;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    return file;
}

int removeStale(const QString &folder)
{
    static const QRegularExpression ours(QStringLiteral("^quillmar-kwin-([0-9]{1,10})-[A-Za-z0-9]{6}\\.js$"));
    UniqueFd listing(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return 0;
    // The listing's own descriptor goes with the DIR; ours stays for the removals.
    UniqueFd readable(::dup(listing.get()));
    DIR *dir = readable ? ::fdopendir(readable.get()) : nullptr;
    if (!dir)
        return 0;
    readable.release();
    std::unique_ptr<DIR, int (*)(DIR *)> entries(dir, &::closedir);
    const uid_t user = ::getuid();
    int removed = 0;
    while (const dirent *entry = ::readdir(entries.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch() || processRuns(match.captured(1).toLongLong()))
            continue;
        struct stat status {};
        // Not followed: a link named like ours is left alone, and so is a file of someone else.
        if (::fstatat(listing.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != user)
            continue;
        // unlinkat takes the name itself, whatever now stands there; a link is never followed.
        if (::unlinkat(listing.get(), entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace KWinScriptFiles

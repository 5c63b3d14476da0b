#include "program/InstanceLock.h"

#include "audio/RecordingsFolder.h"
#include "base/Brand.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockFileName()
{
    return Brand::productName + QStringLiteral(".lock");
}

QString failure(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceLock::InstanceLock(const QStringList &paths)
{
    for (const QString &path : paths) {
        // The runtime folder is the session's: a missing one is not made here.
        UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            m_state = State::unavailable;
            m_problem = failure(path, errno);
            break;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            m_state = error == EWOULDBLOCK ? State::heldElsewhere : State::unavailable;
            m_problem = failure(path, error);
            break;
        }
        m_fds.push_back(std::move(fd));
    }
    if (m_state != State::held)
        m_fds.clear();
}

// Closing releases the lock; the file stays, so that a start at this moment finds it locked or
// free, never half-removed.
InstanceLock::~InstanceLock() = default;

QStringList InstanceLock::defaultPaths()
{
    const QString recordings = RecordingsFolder::path();
    // The state folder's lock lies in the program's own folder there, made private first; when
    // that is refused the lock's open fails and says where.
    static_cast<void>(RecordingsFolder::prepare(recordings));
    // A runtime folder that is named but missing is the session's fault to report, not one to
    // replace: Qt would quietly fall back to a folder of its own, where a second copy of the same
    // session finds no lock.
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString runtime = named.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : named;
    return {runtime + QLatin1Char('/') + lockFileName(), QFileInfo(recordings).path() + QLatin1Char('/') + lockFileName()};
}

QString InstanceLock::alreadyRunningText()
{
    return Brand::productName + QStringLiteral(" läuft bereits.");
}

QString InstanceLock::whereItRunsText()
{
    return QStringLiteral("Sein Symbol im Infobereich der Leiste öffnet das Menü.");
}

QString InstanceLock::settingsShownText()
{
    return Brand::productName + QStringLiteral(" läuft bereits und zeigt jetzt seine Einstellungen.");
}

QString InstanceLock::unavailableText(const QString &problem)
{
    return QStringLiteral("Sperre gegen eine zweite Programmkopie nicht möglich: ") + problem + QStringLiteral(" – ")
        + Brand::productName + QStringLiteral(" startet nicht.");
}

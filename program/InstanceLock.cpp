#include "program/InstanceLock.h"

#include "base/Brand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_problem = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::held;
        return;
    }
    const int error = errno;
    m_state = error == EWOULDBLOCK ? State::heldElsewhere : State::unavailable;
    m_problem = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    ::close(m_fd);
    m_fd = -1;
}

InstanceLock::~InstanceLock()
{
    // Closing releases the lock; the file stays, so that a start at this moment finds it locked
    // or free, never half-removed.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + Brand::productName
        + QStringLiteral(".lock");
}

QString InstanceLock::alreadyRunningText()
{
    return Brand::productName + QStringLiteral(" läuft bereits.");
}

QString InstanceLock::whereItRunsText()
{
    return QStringLiteral("Sein Symbol im Infobereich der Leiste öffnet das Menü.");
}

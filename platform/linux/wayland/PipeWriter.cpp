#include "platform/linux/wayland/PipeWriter.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// A reader that closed its end would raise SIGPIPE, whose default ends the process. Blocked for
// this one write, and a SIGPIPE it raised taken back, so the rest of the program is unchanged.
ssize_t writeWithoutSigpipe(int fd, const char *data, size_t size)
{
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

PipeWriter::PipeWriter(UniqueFd fd, QByteArray bytes, std::chrono::milliseconds bound, QObject *parent)
    : QObject(parent), m_fd(std::move(fd)), m_bytes(std::move(bytes))
{
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(bound);
    connect(&m_giveUp, &QTimer::timeout, this, &PipeWriter::finish);
}

PipeWriter::~PipeWriter() = default;

void PipeWriter::start()
{
    if (!m_fd)
        return;
    const int flags = ::fcntl(m_fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
        finish();
        return;
    }
    m_giveUp.start();
    writeSome();
}

void PipeWriter::writeSome()
{
    while (m_fd && m_written < m_bytes.size()) {
        const ssize_t count =
            writeWithoutSigpipe(m_fd.get(), m_bytes.constData() + m_written, size_t(m_bytes.size() - m_written));
        if (count > 0) {
            m_written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN) {
            if (!m_writable) {
                m_writable = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Write);
                connect(m_writable.get(), &QSocketNotifier::activated, this, &PipeWriter::writeSome);
            }
            m_writable->setEnabled(true);
            return;
        }
        break;
    }
    finish();
}

void PipeWriter::finish()
{
    if (!m_fd)
        return;
    m_giveUp.stop();
    // The notifier goes before the descriptor it watches.
    m_writable.reset();
    m_fd.reset();
    emit done();
}

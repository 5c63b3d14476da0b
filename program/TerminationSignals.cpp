#include "program/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGHUP: a closed terminal or the end of the session, often right after SIGTERM.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only touch this: a plain file descriptor, written with write(2).
std::atomic<int> g_writeFd{-1};

void onSignal(int number)
{
    const int saved = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct TerminationSignals::Previous {
    struct sigaction actions[std::size(kSignals)] = {};
};

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent), m_previous(std::make_unique<Previous>())
{
    if (g_writeFd.load() >= 0)
        return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_readFd.reset(fds[0]);
    m_writeFd.reset(fds[1]);
    g_writeFd = m_writeFd.get();

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous->actions[i]);

    m_notifier = new QSocketNotifier(m_readFd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_previous->actions[i], nullptr);
    // The handler writes no more before the pipe closes.
    g_writeFd = -1;
    delete m_notifier;
}

void TerminationSignals::drain()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(m_readFd.get(), bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(bytes[i]));
    }
}

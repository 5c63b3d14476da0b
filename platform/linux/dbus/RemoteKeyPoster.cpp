#include "platform/linux/dbus/RemoteKeyPoster.h"

RemoteKeyPoster::RemoteKeyPoster(NoteSink note) : m_note(std::move(note)) {}

RemoteKeyPoster::~RemoteKeyPoster()
{
    m_lifetime.end();
}

void RemoteKeyPoster::note(const QString &line) const
{
    if (m_note)
        m_note(line);
}

QCoro::Task<Problem> RemoteKeyPoster::open()
{
    if (hasSession())
        co_return Problem::none();
    if (m_opening)
        co_return Problem::because(noSessionReason());
    const LifetimeToken alive = m_lifetime.token();
    m_opening = true;
    const Problem problem = co_await openSession();
    if (!alive)
        co_return problem;
    m_opening = false;
    if (!problem)
        note(openedNote());
    co_return problem;
}

bool RemoteKeyPoster::isAvailable() const
{
    return hasSession();
}

void RemoteKeyPoster::sessionEnded(const QString &why)
{
    note(why);
    if (m_reopenedUnused) {
        m_reopenOwed = true;
        return;
    }
    reopen();
}

QCoro::Task<> RemoteKeyPoster::reopen()
{
    if (m_opening)
        co_return;
    const LifetimeToken alive = m_lifetime.token();
    m_reopenOwed = false;
    const Problem problem = co_await open();
    if (!alive)
        co_return;
    m_reopenedUnused = !problem;
    if (problem)
        note(problem.reason());
}

QCoro::Task<Problem> RemoteKeyPoster::postPaste(PasteKeys keys)
{
    m_reopenedUnused = false;
    if (!hasSession()) {
        if (m_reopenOwed && !m_opening)
            reopen();
        co_return Problem::because(noSessionReason());
    }
    QCoro::Task<Problem> posting = postEvents(RemoteKeySequence::paste(keys));
    co_return co_await posting;
}

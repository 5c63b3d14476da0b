#include "speech/TranscriptContinuation.h"

#include "platform/core/MainThread.h"

void TranscriptContinuation::fulfil(Outcome outcome)
{
    std::coroutine_handle<> waiter;
    {
        std::lock_guard lock(m_mutex);
        if (m_outcome)
            return;
        m_outcome = std::move(outcome);
        waiter = std::exchange(m_waiter, {});
    }
    if (waiter)
        MainThread::post([waiter] { waiter.resume(); });
}

bool TranscriptContinuation::isFulfilled() const
{
    std::lock_guard lock(m_mutex);
    return m_outcome.has_value();
}

bool TranscriptContinuation::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    std::lock_guard lock(m_continuation->m_mutex);
    if (m_continuation->m_outcome)
        return false;
    m_continuation->m_waiter = waiter;
    return true;
}

TranscriptContinuation::Outcome TranscriptContinuation::Awaiter::await_resume() const
{
    std::lock_guard lock(m_continuation->m_mutex);
    return *m_continuation->m_outcome;
}

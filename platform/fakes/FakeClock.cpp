#include "platform/fakes/FakeClock.h"

#include <algorithm>

// Resumed directly rather than through a signal: a signal awaiter resumes through queued events
// and misbehaves when the clock is advanced several times in a row.
struct FakeClock::Awaiter {
    FakeClock *clock;
    qint64 deadlineMs;

    bool await_ready() const noexcept { return deadlineMs <= clock->m_elapsedMs; }
    void await_suspend(std::coroutine_handle<> waiting) { clock->m_sleepers.push_back({deadlineMs, waiting}); }
    void await_resume() const noexcept {}
};

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    co_await Awaiter{this, m_elapsedMs + duration.count()};
}

void FakeClock::advance(std::chrono::milliseconds step)
{
    const qint64 target = m_elapsedMs + step.count();
    // Step from deadline to deadline, so that what a woken coroutine sees as now is its own deadline.
    for (;;) {
        auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                     [](const Sleeper &a, const Sleeper &b) { return a.deadlineMs < b.deadlineMs; });
        if (next == m_sleepers.end() || next->deadlineMs > target)
            break;
        const Sleeper due = *next;
        m_sleepers.erase(next);
        m_elapsedMs = std::max(m_elapsedMs, due.deadlineMs);
        due.waiting.resume();
    }
    m_elapsedMs = target;
    emit advanced();
}

void FakeClock::setNow(const QDateTime &now)
{
    m_start = now.addMSecs(-m_elapsedMs);
}

#include "platform/FakeClock.h"

#include <QCoro/QCoroSignal>

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    auto due = std::make_shared<bool>(duration.count() <= 0);
    if (!*due)
        m_sleepers.push_back({m_elapsedMs + duration.count(), due});
    while (!*due)
        co_await qCoro(this, &FakeClock::advanced);
}

void FakeClock::advance(std::chrono::milliseconds step)
{
    m_elapsedMs += step.count();
    std::erase_if(m_sleepers, [this](const Sleeper &s) {
        if (s.deadlineMs > m_elapsedMs)
            return false;
        *s.due = true;
        return true;
    });
    emit advanced();
}

void FakeClock::setNow(const QDateTime &now)
{
    m_start = now.addMSecs(-m_elapsedMs);
}

#pragma once

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <chrono>

// The time source of components whose waits matter: the real clock in the program, a fake one
// that tests advance by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for measuring durations.
    virtual qint64 monotonicMs() const = 0;
    // Suspends the calling coroutine for the duration without blocking the main thread.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // The process-wide real clock.
    static Clock &system();
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
};

#include "platform/core/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

// Awaiting QTimer::timeout through a signal awaiter binds its private-signal tag to a null
// reference (undefined behaviour); the timer awaiter avoids that.
#include <QCoro/QCoroTimer>

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
}

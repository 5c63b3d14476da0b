#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace MainThread {

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void post(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void post(QObject *context, std::function<void()> work)
{
    QPointer<QObject> guard(context);
    post([guard, work = std::move(work)] {
        if (guard)
            work();
    });
}

} // namespace MainThread

void DelayedTask::start(std::chrono::milliseconds delay, std::function<void()> work)
{
    cancel();
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QTimer *timer = m_timer.get();
    QObject::connect(timer, &QTimer::timeout, timer, [this, work = std::move(work)] {
        // Release the timer first: the work may start a new task on this object.
        auto finished = std::move(m_timer);
        finished.release()->deleteLater();
        work();
    });
    timer->start(delay);
}

void DelayedTask::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.release()->deleteLater();
    }
}

bool DelayedTask::isPending() const
{
    return m_timer && m_timer->isActive();
}

void RepeatingTimer::start(std::chrono::milliseconds interval, std::function<void()> tick)
{
    stop();
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), std::move(tick));
    m_timer->start(interval);
}

void RepeatingTimer::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.release()->deleteLater();
    }
}

bool RepeatingTimer::isActive() const
{
    return m_timer && m_timer->isActive();
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// "Dispatch to the main queue" and "after N s on the main thread".
namespace MainThread {

bool isMainThread();

// Queues the call for a later turn of the main event loop (never runs it inline).
void post(std::function<void()> work);

// Like post(), but dropped when the context object is gone by then.
void post(QObject *context, std::function<void()> work);

} // namespace MainThread

// A one-shot delayed task on the main thread that can be cancelled; dropping it cancels it.
// Uses a precise timer: the coarse default fires up to 5 % early.
class DelayedTask {
public:
    DelayedTask() = default;
    DelayedTask(std::chrono::milliseconds delay, std::function<void()> work) { start(delay, std::move(work)); }
    DelayedTask(const DelayedTask &) = delete;
    DelayedTask &operator=(const DelayedTask &) = delete;
    DelayedTask(DelayedTask &&) noexcept = default;
    DelayedTask &operator=(DelayedTask &&) noexcept = default;
    ~DelayedTask() { cancel(); }

    void start(std::chrono::milliseconds delay, std::function<void()> work);
    void cancel();
    bool isPending() const;

private:
    std::unique_ptr<QTimer> m_timer;
};

// A repeating main-thread timer owned by its component; dropping it stops it.
class RepeatingTimer {
public:
    RepeatingTimer() = default;
    RepeatingTimer(const RepeatingTimer &) = delete;
    RepeatingTimer &operator=(const RepeatingTimer &) = delete;
    ~RepeatingTimer() { stop(); }

    void start(std::chrono::milliseconds interval, std::function<void()> tick);
    void stop();
    bool isActive() const;

private:
    std::unique_ptr<QTimer> m_timer;
};

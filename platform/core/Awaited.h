#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

// The moment an Awaited value is given.
class AwaitedSignal final : public QObject {
    Q_OBJECT
signals:
    void given();
};

// One answer a coroutine waits for with a bound: a socket's reply, a bus signal. The waiting
// side owns it (through a shared_ptr) and the answering side keeps a weak_ptr, so the wait always
// ends, with the answer or with none once the bound has passed, and an answer that comes too late
// finds nobody and is dropped. Main thread only.
template <typename T>
class Awaited {
public:
    // The first answer counts; later ones are dropped.
    void give(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        emit m_signal.given();
    }
    bool isGiven() const { return m_value.has_value(); }
    const std::optional<T> &value() const { return m_value; }

    // The answer, waiting for it at most `bound` (resumed in a later turn of the event loop, never
    // inside give()); none when it did not come in time.
    QCoro::Task<std::optional<T>> wait(std::chrono::milliseconds bound)
    {
        if (!m_value) {
            // Named, not a temporary of the co_await: GCC 12 destroys those twice.
            auto given = qCoro(&m_signal, &AwaitedSignal::given, bound);
            co_await given;
        }
        // A copy: GCC 12 moves from a member named in co_return.
        co_return std::optional<T>(m_value);
    }

private:
    std::optional<T> m_value;
    AwaitedSignal m_signal;
};

// Gives the answer if somebody still waits for it.
template <typename T>
void giveIfAwaited(const std::weak_ptr<Awaited<T>> &waiting, T value)
{
    if (const std::shared_ptr<Awaited<T>> awaited = waiting.lock())
        awaited->give(std::move(value));
}

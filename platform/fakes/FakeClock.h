#pragma once

#include "platform/core/Clock.h"

#include <QObject>

#include <coroutine>
#include <vector>

// Test double: time stands still until advance(). Sleeping coroutines resume inside advance(),
// in the order of their deadlines, once the deadline has been reached.
class FakeClock final : public QObject, public Clock {
    Q_OBJECT
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 5), QTime(9, 7)));

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_elapsedMs; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds step);
    void setNow(const QDateTime &now);
    int pendingSleeps() const { return int(m_sleepers.size()); }

signals:
    void advanced();

private:
    struct Sleeper {
        qint64 deadlineMs;
        std::coroutine_handle<> waiting;
    };
    struct Awaiter;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    std::vector<Sleeper> m_sleepers;
};

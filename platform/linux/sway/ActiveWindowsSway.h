#pragma once

#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/linux/sway/SwayIpcConnection.h"
#include "platform/linux/sway/SwaySession.h"
#include "platform/linux/workspace/ActiveWindows.h"

#include <QCoro/QCoroTask>

#include <memory>

// The active window on sway, over its IPC socket: get_tree's focused node, followed through the
// window events (change "focus") to remember the last window of another process; activation by
// "[con_id=N] focus". Windows are sway's container ids. The questions of the interface are
// answered at once, each waiting for its own reply at most the answer timeout. Main thread only.
class ActiveWindowsSway final : public ActiveWindows {
public:
    explicit ActiveWindowsSway(SwaySession session,
                               std::chrono::milliseconds answerTimeout = SwayIpcConnection::defaultAnswerTimeout);
    ~ActiveWindowsSway() override;
    ActiveWindowsSway(const ActiveWindowsSway &) = delete;
    ActiveWindowsSway &operator=(const ActiveWindowsSway &) = delete;

    // Connects, follows the window events and reads the window in front now, without blocking;
    // the reason when sway is not there or does not answer.
    QCoro::Task<Problem> open();

    bool isAvailable() const override { return m_open; }
    std::optional<WindowId> active() const override;
    std::optional<WindowId> lastOther() const override;
    std::optional<WindowFacts> facts(WindowId window) const override;
    bool requestActivation(WindowId window) const override;
    void drainEvents() const override;
    // sway keeps no window on every workspace and reads no hint for it.
    void keepOnEveryDesktop(quintptr) const override {}
    bool hasCompositor() const override { return true; }

private:
    // The answer's payload; none when sway did not answer in time.
    std::optional<QByteArray> exchange(std::uint32_t type, const QByteArray &payload) const;
    void handleEvent(const SwayIpcMessage &message) const;

    SwaySession m_session;
    std::unique_ptr<SwayIpcConnection> m_commands;
    std::unique_ptr<SwayIpcConnection> m_events;
    mutable std::optional<WindowId> m_lastOther;
    qint64 m_ownPid = 0;
    bool m_open = false;
    Lifetime m_lifetime;
};

#pragma once

#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/linux/sway/SwayIpcConnection.h"
#include "platform/linux/sway/SwaySession.h"
#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/workspace/ActiveWindows.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <memory>

// The active window on sway, over its IPC socket: get_tree's focused node, followed through the
// window and workspace events (a focus, a close, a move to an empty workspace) and read again from
// get_tree after each, awaited, so that the questions of the interface are answered at once from
// what sway last said and none waits on the thread; activation by "[con_id=N] focus", sent
// without waiting (the workspace watches for the window to become active). Windows are sway's
// container ids. A sway that does not answer in time (at the start, or after the connection
// ended) serves nothing until it does: it is asked again when the source is next asked. Main
// thread only.
class ActiveWindowsSway final : public ActiveWindows {
public:
    explicit ActiveWindowsSway(SwaySession session,
                               std::chrono::milliseconds answerTimeout = SwayIpcConnection::defaultAnswerTimeout);
    ~ActiveWindowsSway() override;
    ActiveWindowsSway(const ActiveWindowsSway &) = delete;
    ActiveWindowsSway &operator=(const ActiveWindowsSway &) = delete;

    // Connects, follows the events and reads the window in front now, without blocking; the reason
    // when sway is not there or cannot be reached. A sway that is reached but answers late is no
    // refusal: the source serves once it has answered.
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
    // Connects where needed and reads the tree; the reason when sway cannot be reached, and
    // `late` when it was reached but did not answer in time.
    QCoro::Task<Problem> connectAndRead(bool *late) const;
    // "When next asked": a source that does not serve tries again, one try at a time.
    void askAgain() const;
    QCoro::Task<> reconnect() const;
    void readTreeSoon() const;
    QCoro::Task<> readTree() const;
    void take(const QByteArray &tree) const;
    void handleEvent(const SwayIpcMessage &message) const;
    void connectionEnded() const;

    SwaySession m_session;
    std::unique_ptr<SwayIpcConnection> m_commands;
    std::unique_ptr<SwayIpcConnection> m_events;
    mutable std::optional<WindowId> m_lastOther;
    mutable std::optional<SwayWindow> m_focused;
    // The windows the events named, and the last tree, for their facts.
    mutable QHash<qint64, SwayWindow> m_seen;
    mutable QByteArray m_tree;
    mutable bool m_reading = false;
    // An event came while the tree was read: that tree is older than it, so read again.
    mutable bool m_readOwed = false;
    mutable bool m_connecting = false;
    mutable bool m_open = false;
    qint64 m_ownPid = 0;
    Lifetime m_lifetime;
};

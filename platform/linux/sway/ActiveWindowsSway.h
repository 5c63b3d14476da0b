#pragma once

#include "platform/linux/ActiveWindows.h"
#include "platform/linux/sway/SwayIpcFrames.h"

#include <QLocalSocket>

#include <memory>

// The active window on sway, over its IPC socket: get_tree's focused node, followed through the
// window events (change "focus") to remember the last window of another process; activation by
// "[con_id=N] focus". Windows are sway's container ids. Main thread only.
class ActiveWindowsSway final : public ActiveWindows {
public:
    explicit ActiveWindowsSway(QString socketPath);
    ~ActiveWindowsSway() override;
    ActiveWindowsSway(const ActiveWindowsSway &) = delete;
    ActiveWindowsSway &operator=(const ActiveWindowsSway &) = delete;

    bool isAvailable() const override;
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

    std::unique_ptr<QLocalSocket> m_commands;
    std::unique_ptr<QLocalSocket> m_events;
    mutable SwayIpcFrames m_commandFrames;
    mutable SwayIpcFrames m_eventFrames;
    mutable std::optional<WindowId> m_lastOther;
    qint64 m_ownPid = 0;
};

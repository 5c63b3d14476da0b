#pragma once

#include "platform/core/Lifetime.h"
#include "platform/linux/sway/SwayHotkeyBindings.h"
#include "platform/linux/sway/SwaySession.h"
#include "platform/services/HotkeyTrigger.h"

#include <QString>

#include <memory>
#include <optional>

class SwayIpcConnection;
struct SwayIpcMessage;

// The hotkey on sway: two bindings of the program's own added over sway's IPC (never in the
// user's configuration), whose binding events are the press and the release. One connection sends
// the commands; a second one is subscribed to the binding and workspace events.
class HotkeyTriggerSway final : public HotkeyTrigger {
    Q_OBJECT
public:
    explicit HotkeyTriggerSway(SwaySession session, QObject *parent = nullptr);
    ~HotkeyTriggerSway() override;

    QString backendName() const override { return QStringLiteral("sway-IPC"); }
    Reports reports() const override { return Reports::pressAndRelease; }
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_bound; }

    // The word in this program's binding commands ("quillmar-4711"): one per process, so that a
    // second copy of the program never answers the first one's bindings.
    const QString &bindingWord() const { return m_word; }

private:
    QCoro::Task<Problem> runCommands(QStringList commands, quint64 run);
    QCoro::Task<> bindAgain(quint64 run);
    void handleEvent(const SwayIpcMessage &message);
    void lose(const QString &reason);
    void closeConnections();

    SwaySession m_session;
    QString m_word;
    std::unique_ptr<SwayIpcConnection> m_commands;
    std::unique_ptr<SwayIpcConnection> m_events;
    // The bindings being added or in force: what a stop() removes.
    std::optional<SwayHotkeyBindings> m_bindings;
    // sway took them.
    bool m_bound = false;
    // Each start and stop begins a run; work of an earlier run ends where it finds a later one.
    quint64 m_run = 0;
    Lifetime m_lifetime;
};

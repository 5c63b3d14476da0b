#pragma once

#include "platform/linux/sway/SwayHotkeyBindings.h"
#include "platform/linux/sway/SwayIpcFrames.h"
#include "platform/services/HotkeyTrigger.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QLocalSocket;

// The hotkey on sway: two bindings of the program's own added over sway's IPC (never in the
// user's configuration), whose binding events are the press and the release. One socket sends the
// commands and waits for their answers; a second one is subscribed to the binding and workspace
// events.
class HotkeyTriggerSway final : public HotkeyTrigger {
    Q_OBJECT
public:
    // socketPath: sway's IPC socket ($SWAYSOCK).
    explicit HotkeyTriggerSway(QString socketPath, QObject *parent = nullptr);
    ~HotkeyTriggerSway() override;

    // $SWAYSOCK; empty outside sway.
    static QString socketPathFromEnvironment();

    QString backendName() const override { return QStringLiteral("sway-IPC"); }
    Reports reports() const override { return Reports::pressAndRelease; }
    Problem start(const TriggerHotkey &hotkey) override;
    void stop() override;
    bool isActive() const override { return m_bindings.has_value(); }

    // The word in this program's binding commands ("quillmar-4711"): one per process, so that a
    // second copy of the program never answers the first one's bindings.
    const QString &bindingWord() const { return m_word; }

private:
    Problem connectSockets();
    Problem runCommands(const QStringList &commands);
    std::variant<SwayIpcMessage, QString> exchange(std::uint32_t type, const QByteArray &payload);
    void readEvents();
    void handleEvent(const SwayIpcMessage &message);
    void lose(const QString &reason);
    void closeSockets();

    QString m_socketPath;
    QString m_word;
    std::unique_ptr<QLocalSocket> m_commands;
    SwayIpcFrames m_commandFrames;
    std::unique_ptr<QLocalSocket> m_events;
    SwayIpcFrames m_eventFrames;
    std::optional<SwayHotkeyBindings> m_bindings;
};

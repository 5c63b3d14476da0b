#pragma once

#include "platform/core/Problem.h"
#include "platform/services/HotkeyTrigger.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's own two sway bindings of one hotkey (press and release, each a "nop" with a word
// of this program's), and what sway's messages about them say. Only text: no socket.
class SwayHotkeyBindings {
public:
    enum class Edge { none, pressed, released };

    // word names this program's bindings ("quillmar-4711"): sway reports a binding by its command.
    SwayHotkeyBindings(TriggerHotkey hotkey, QString word);

    QStringList bindCommands() const;
    QStringList unbindCommands() const;

    // A binding event of ours: pressed or released; anything else: none.
    Edge edge(const QByteArray &bindingEvent) const;
    // A workspace event that says the configuration was read again, which drops every binding
    // added over IPC.
    static bool isReload(const QByteArray &workspaceEvent);
    // The answer to a run_command: every command done, or sway's reason.
    static Problem commandResult(const QByteArray &reply);

private:
    QString keyCombo() const;
    QString command(bool down) const;

    TriggerHotkey m_hotkey;
    QString m_word;
};

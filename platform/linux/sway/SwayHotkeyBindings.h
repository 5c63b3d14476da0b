#pragma once

#include "platform/core/Problem.h"
#include "platform/services/HotkeyTrigger.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's own sway bindings of one hotkey (press and release, each a "nop" with a word of
// this program's), and what sway's messages about them say. Only text: no socket, and nothing in
// the commands comes from outside the program.
//
// sway runs a release binding only while no other key went down since its press: after AltGr+Q
// ("@" on a German layout) the hotkey's release never comes. For a modifier held alone there are
// release bindings of each further key with that modifier held (AltGr+Q, AltGr+Shift+Q, …), which
// do not take the key from the program in front: the chord is told when its key goes up. They are
// --locked --inhibited, so that a release binding of the user's own on the same keys wins over
// them (sway prefers the binding whose flags fit the moment).
class SwayHotkeyBindings {
public:
    enum class Edge { none, pressed, released, chord };

    // word names this program's bindings ("quillmar-4711"): sway reports a binding by its command.
    SwayHotkeyBindings(TriggerHotkey hotkey, QString word);

    // The hotkey's press and release first, then the chords' releases.
    QStringList bindCommands() const;
    QStringList unbindCommands() const;

    // A binding event of ours: pressed, released, or a chord's key let go; anything else: none.
    Edge edge(const QByteArray &bindingEvent) const;
    // A workspace event that says the configuration was read again, which drops every binding
    // added over IPC.
    static bool isReload(const QByteArray &workspaceEvent);
    // The answer to a run_command: every command done, or sway's reason.
    static Problem commandResult(const QByteArray &reply);

private:
    QString keyCombo() const;
    QString command(bool down) const;
    QString chordCommand() const;
    // "Mod5+24", "Mod5+Shift+24", …: each further key with the modifier the hotkey sets; none
    // for a combination.
    QStringList chordCombos() const;

    TriggerHotkey m_hotkey;
    QString m_word;
};

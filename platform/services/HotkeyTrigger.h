#pragma once

#include "platform/core/Problem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

// The one hotkey the program asks a desktop for, in terms every backend can bind.
struct TriggerHotkey {
    // The modifiers held with the key, as XDG shortcut names ("LOGO", "SHIFT", "CTRL", "ALT");
    // empty for a modifier key held alone.
    QStringList modifiers;
    // The key as an XKB keysym name: "ISO_Level3_Shift" (AltGr), "d", "space".
    QString keysym;
    // The same key as an evdev code (KEY_RIGHTALT = 100, KEY_D = 32), for backends that bind codes.
    int evdevCode = 0;
    // What the desktop shows for the shortcut in its own settings.
    QString description;

    bool operator==(const TriggerHotkey &) const = default;
};

// A desktop that shows the program its own hotkey only, not every key (Wayland): the desktop
// binds the hotkey and reports its press and release. The hotkey manager turns these into the key
// events its rules judge.
class HotkeyTrigger : public QObject {
    Q_OBJECT
public:
    // Where the desktop reports presses only, the hotkey toggles the dictation instead of holding it.
    enum class Reports { pressAndRelease, pressOnly };

    using QObject::QObject;
    ~HotkeyTrigger() override = default;

    // For the log: which route this is ("sway IPC", "GlobalShortcuts portal", …).
    virtual QString backendName() const = 0;
    virtual Reports reports() const = 0;
    // Binds the hotkey, replacing what an earlier call bound; the reason when the desktop refuses.
    // Awaits the desktop's answer, bounded, without blocking the thread. A stop() or a later
    // start() meanwhile wins: this one then ends with a reason and binds nothing.
    virtual QCoro::Task<Problem> start(TriggerHotkey hotkey) = 0;
    // Removes what start() bound; nothing is reported afterwards.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    // Delivered on the main thread, in the order of the keyboard; repeats are dropped.
    void pressed();
    void released();
    // Another key went down during the hold (AltGr+Q for "@"): a key combination, not a dictation.
    // Only a route that sees the other keys reports it.
    void interrupted();
    // The desktop dropped the binding and it could not be made again.
    void registrationLost(const QString &reason);
};

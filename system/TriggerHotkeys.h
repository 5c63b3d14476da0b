#pragma once

#include "platform/services/HotkeyTrigger.h"
#include "system/HotkeyConfig.h"

#include <QString>

#include <variant>

// The configured hotkey as a desktop binds it (Wayland), or why the desktop cannot bind it.
std::variant<TriggerHotkey, QString> triggerHotkey(const HotkeyConfig &config);

// The hotkey's line in the desktop's own shortcut list; where the desktop reports presses only,
// the key toggles the dictation.
QString triggerDescription(HotkeyTrigger::Reports reports);

// The hotkey as the settings and the log name it: held ("AltGr (rechte Alt-Taste) halten"), or,
// where the desktop reports presses only, pressed to start and again to end.
QString hotkeyName(const HotkeyConfig &config, HotkeyTrigger::Reports reports);

// Why the hotkey is pressed, not held, where the desktop reports presses only; empty elsewhere.
QString holdUnavailableNote(HotkeyTrigger::Reports reports);

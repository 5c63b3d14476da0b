#pragma once

#include "platform/services/HotkeyTrigger.h"
#include "system/HotkeyConfig.h"

#include <QString>

#include <variant>

// What the hotkey does where the program runs: held for the dictation's length, pressed to start
// and again to end (a desktop that reports presses only), or nothing, where no route binds it.
enum class HotkeyUse { held, toggled, unbound };

// The use of a bound route that reports so.
HotkeyUse hotkeyUse(HotkeyTrigger::Reports reports);

// The configured hotkey as a desktop binds it (Wayland), or why the desktop cannot bind it.
std::variant<TriggerHotkey, QString> triggerHotkey(const HotkeyConfig &config);

// The hotkey's line in the desktop's own shortcut list; where the desktop reports presses only,
// the key toggles the dictation.
QString triggerDescription(HotkeyTrigger::Reports reports);

// The hotkey as the settings and the log name it: held ("AltGr (rechte Alt-Taste) halten"), or,
// where the desktop reports presses only, pressed to start and again to end.
QString hotkeyName(const HotkeyConfig &config, HotkeyTrigger::Reports reports);
// The same, and "keiner" where nothing binds it.
QString hotkeyName(const HotkeyConfig &config, HotkeyUse use);

// Why the hotkey is pressed, not held, where the desktop reports presses only; empty elsewhere.
QString holdUnavailableNote(HotkeyTrigger::Reports reports);

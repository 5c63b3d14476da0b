#pragma once

#include "app/DictationPhase.h"
#include "platform/core/Published.h"
#include "system/TriggerHotkeys.h"
#include "text/DictationContext.h"
#include "text/EffectiveStyle.h"
#include "text/WritingStyle.h"

#include <QString>

// What the dictation controller publishes, declared once: the controller is this, the shell's link
// hands it out, and the tests' stand-in for the controller is this too.
struct DictationControllerState {
    DictationControllerState() = default;
    // Each value points at `changed` of its own object.
    DictationControllerState(const DictationControllerState &) = delete;
    DictationControllerState &operator=(const DictationControllerState &) = delete;

    ChangeSignal changed;
    Published<DictationPhase> phase{DictationPhase::idle(), &changed};
    Published<QString> livePartialText{QString(), &changed};
    Published<QString> lastInsertedText{QString(), &changed};
    Published<QString> lastEngineName{QStringLiteral("–"), &changed};
    Published<QString> elapsedDescription{QStringLiteral("0:00"), &changed};
    Published<DictationContext> context{DictationContext::unknown(), &changed};
    Published<EffectiveStyle> effectiveStyle{
        EffectiveStyle{WritingStyle::aktenstil, true, QStringLiteral("–"), false}, &changed};
    Published<bool> hotkeyBlocked{false, &changed};
    // What the hotkey does now (held, toggled, or nothing where no route binds it), for the words
    // of the overlay and the status menu.
    Published<HotkeyUse> hotkeyUse{HotkeyUse::held, &changed};
    Published<float> inputLevel{0.0f, &changed};
    Published<bool> isLongDictation{false, &changed};
    // The overlay's short line when the polish fell back to the rules; empty otherwise.
    Published<QString> polishFallbackLine{QString(), &changed};
    // No text came of the last recording (the recognizer failed or ran out of time) and the
    // recording went to the rescue folder: the error on the overlay says where it is.
    Published<bool> recordingRescued{false, &changed};
};

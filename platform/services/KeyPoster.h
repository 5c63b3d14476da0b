#pragma once

#include "platform/core/Error.h"

// Posts the paste keystroke to the application in front. The keystroke carries the paste
// modifier alone: modifiers the user still holds (a hotkey modifier not yet let go) would turn it
// into another shortcut.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;
    virtual bool isAvailable() const = 0;
    // Control+V on Linux. Fails when no keystroke could be sent.
    virtual PlatformResult postPaste() = 0;
};

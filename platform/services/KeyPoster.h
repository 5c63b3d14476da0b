#pragma once

#include "platform/core/Error.h"
#include "platform/core/Problem.h"

#include <QCoro/QCoroTask>

// Posts the paste keystroke to the application in front. The keystroke carries the paste
// modifier alone: modifiers the user still holds (a hotkey modifier not yet let go) would turn it
// into another shortcut.
class KeyPoster {
public:
    // Terminal emulators take Control+V as a key of their own and paste with Control+Shift+V.
    enum class PasteKeys { controlV, controlShiftV };

    virtual ~KeyPoster() = default;
    virtual bool isAvailable() const = 0;
    // Fails when no keystroke could be sent. Awaited: a desktop's service on the bus answers each
    // key in its own time (up to its bound), and the program keeps serving meanwhile.
    virtual QCoro::Task<Problem> postPaste(PasteKeys keys) = 0;
    // Another program holds the whole keyboard (a window manager's menu, a pop-up of its own): a
    // keystroke now would reach that program, not the focused field.
    virtual bool keyboardHeldElsewhere() = 0;
    // Whether keyboardHeldElsewhere() can tell at all here (X11's test grab); elsewhere it is
    // always false.
    virtual bool detectsKeyboardHeldElsewhere() const { return false; }
};

#pragma once

#include "platform/core/Published.h"
#include "platform/services/KeyPoster.h"

#include <QStringList>

// Test double: records "paste(Control+V)" or "paste(Control+Shift+V)" and announces each paste,
// for a test that stands for the target application reacting to the keystroke.
class FakeKeyPoster final : public KeyPoster {
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<Problem> postPaste(PasteKeys keys) override
    {
        m_transcript << (keys == PasteKeys::controlShiftV ? QStringLiteral("paste(Control+Shift+V)")
                                                          : QStringLiteral("paste(Control+V)"));
        if (m_fails)
            co_return Problem::because(QStringLiteral("Tastendruck nicht erzeugt"));
        pasted.fire();
        co_return Problem::none();
    }

    bool keyboardHeldElsewhere() override { return keyboardHeld; }
    bool detectsKeyboardHeldElsewhere() const override { return detectsKeyboardHeld; }

    void setFails(bool fails) { m_fails = fails; }
    // What keyboardHeldElsewhere() answers.
    bool keyboardHeld = false;
    // What detectsKeyboardHeldElsewhere() answers: like X11's poster, it can tell.
    bool detectsKeyboardHeld = true;
    Event<> pasted;

    const QStringList &transcript() const { return m_transcript; }

private:
    bool m_fails = false;
    QStringList m_transcript;
};

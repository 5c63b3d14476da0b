#pragma once

#include "platform/core/Published.h"
#include "platform/services/KeyPoster.h"

#include <QStringList>

// Test double: records "paste(Control+V)" and announces each paste, for a test that stands for
// the target application reacting to the keystroke.
class FakeKeyPoster final : public KeyPoster {
public:
    bool isAvailable() const override { return true; }
    PlatformResult postPaste() override
    {
        m_transcript << QStringLiteral("paste(Control+V)");
        if (m_fails)
            return PlatformResult::failure(QStringLiteral("Tastendruck nicht erzeugt"));
        pasted.fire();
        return PlatformResult::success();
    }

    void setFails(bool fails) { m_fails = fails; }
    Event<> pasted;

    const QStringList &transcript() const { return m_transcript; }

private:
    bool m_fails = false;
    QStringList m_transcript;
};

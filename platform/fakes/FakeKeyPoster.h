#pragma once

#include "platform/services/KeyPoster.h"

#include <QStringList>

#include <functional>

// Test double: records "paste(Control+V)" and runs an optional hook, standing for the target
// application reacting to the keystroke.
class FakeKeyPoster final : public KeyPoster {
public:
    bool isAvailable() const override { return true; }
    PlatformResult postPaste() override
    {
        m_transcript << QStringLiteral("paste(Control+V)");
        if (m_fails)
            return PlatformResult::failure(QStringLiteral("Tastendruck nicht erzeugt"));
        if (onPaste)
            onPaste();
        return PlatformResult::success();
    }

    void setFails(bool fails) { m_fails = fails; }
    std::function<void()> onPaste;

    const QStringList &transcript() const { return m_transcript; }

private:
    bool m_fails = false;
    QStringList m_transcript;
};

#pragma once

#include "platform/services/KeyEventTap.h"

#include <QStringList>

#include <map>

// Test double of the key event tap: tests press and release keys by hand; the tap records what
// was done to it ("start", "stop", "enable") in a transcript.
class FakeKeyEventTap final : public KeyEventTap {
    Q_OBJECT
public:
    using KeyEventTap::KeyEventTap;

    bool isAvailable() const override { return m_available; }
    bool start() override;
    void stop() override;
    bool exists() const override { return m_exists; }
    bool isEnabled() const override { return m_exists && m_enabled; }
    void enable() override;
    KeyboardState currentState() const override { return m_state; }

    void setAvailable(bool available) { m_available = available; }
    void setStartFails(bool fails) { m_startFails = fails; }

    // A modifier (flags non-zero) gives a flags-changed event, any other key a key-down event.
    // Events reach the receivers only while the tap runs and is enabled; the keyboard state
    // changes anyway, as a real keyboard's would.
    void press(std::int64_t keyCode, std::uint64_t modifierFlags = 0);
    void release(std::int64_t keyCode);
    // The system switching the tap off: a disabled notice, then nothing until enable().
    void disable(KeyEvent::Type reason = KeyEvent::Type::tapDisabledByTimeout);
    // Any event exactly as given.
    void deliver(const KeyEvent &event);

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

private:
    std::uint64_t heldFlags() const;

    bool m_available = true;
    bool m_startFails = false;
    bool m_exists = false;
    bool m_enabled = false;
    KeyboardState m_state;
    std::map<std::int64_t, std::uint64_t> m_heldModifiers;
    QStringList m_transcript;
};

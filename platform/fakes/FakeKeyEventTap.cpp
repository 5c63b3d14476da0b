#include "platform/fakes/FakeKeyEventTap.h"

bool FakeKeyEventTap::start()
{
    m_transcript << QStringLiteral("start");
    m_exists = !m_startFails;
    m_enabled = m_exists;
    return m_exists;
}

void FakeKeyEventTap::stop()
{
    m_transcript << QStringLiteral("stop");
    m_exists = false;
    m_enabled = false;
}

void FakeKeyEventTap::enable()
{
    m_transcript << QStringLiteral("enable");
    if (m_exists)
        m_enabled = true;
}

std::uint64_t FakeKeyEventTap::heldFlags() const
{
    std::uint64_t flags = 0;
    for (const auto &[code, bits] : m_heldModifiers)
        flags |= bits;
    return flags;
}

void FakeKeyEventTap::press(std::int64_t keyCode, std::uint64_t modifierFlags)
{
    m_state.keysDown.insert(keyCode);
    if (modifierFlags != 0)
        m_heldModifiers[keyCode] = modifierFlags;
    m_state.flags = heldFlags();
    const auto type = modifierFlags != 0 ? KeyEvent::Type::flagsChanged : KeyEvent::Type::keyDown;
    if (isEnabled())
        emit keyEvent({type, keyCode, m_state.flags});
}

void FakeKeyEventTap::release(std::int64_t keyCode)
{
    m_state.keysDown.erase(keyCode);
    const bool modifier = m_heldModifiers.erase(keyCode) > 0;
    m_state.flags = heldFlags();
    const auto type = modifier ? KeyEvent::Type::flagsChanged : KeyEvent::Type::keyUp;
    if (isEnabled())
        emit keyEvent({type, keyCode, m_state.flags});
}

void FakeKeyEventTap::disable(KeyEvent::Type reason)
{
    if (!m_exists)
        return;
    m_enabled = false;
    emit keyEvent({reason, 0, 0});
}

void FakeKeyEventTap::deliver(const KeyEvent &event)
{
    emit keyEvent(event);
}

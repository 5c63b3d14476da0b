#include "platform/fakes/FakeHotkeyTrigger.h"

Problem FakeHotkeyTrigger::start(const TriggerHotkey &hotkey)
{
    QStringList parts = hotkey.modifiers;
    parts << hotkey.keysym;
    m_transcript << QStringLiteral("start(") + parts.join(QLatin1Char('+')) + QStringLiteral(")");
    if (!m_refusal.isEmpty())
        return Problem::because(m_refusal);
    m_hotkey = hotkey;
    m_active = true;
    return Problem::none();
}

void FakeHotkeyTrigger::stop()
{
    m_transcript << QStringLiteral("stop");
    m_active = false;
}

void FakeHotkeyTrigger::lose(const QString &reason)
{
    m_active = false;
    emit registrationLost(reason);
}

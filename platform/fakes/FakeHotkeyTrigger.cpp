#include "platform/fakes/FakeHotkeyTrigger.h"

QCoro::Task<Problem> FakeHotkeyTrigger::start(TriggerHotkey hotkey)
{
    QStringList parts = hotkey.modifiers;
    parts << hotkey.keysym;
    m_transcript << QStringLiteral("start(") + parts.join(QLatin1Char('+')) + QStringLiteral(")");
    if (!m_refusal.isEmpty())
        co_return Problem::because(m_refusal);
    m_hotkey = hotkey;
    m_active = true;
    co_return Problem::none();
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

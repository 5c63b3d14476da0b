#include "platform/fakes/FakeHotkeyTrigger.h"

namespace {

// Far above any test's wait: only answer() or stop() ends it.
constexpr std::chrono::minutes kNoAnswerBound{10};

} // namespace

FakeHotkeyTrigger::~FakeHotkeyTrigger()
{
    m_lifetime.end();
    if (m_pending)
        m_pending->give(Problem::because(QStringLiteral("beendet")));
}

QCoro::Task<Problem> FakeHotkeyTrigger::start(TriggerHotkey hotkey)
{
    QStringList parts = hotkey.modifiers;
    parts << hotkey.keysym;
    m_transcript << QStringLiteral("start(") + parts.join(QLatin1Char('+')) + QStringLiteral(")");
    if (m_answerLater) {
        const std::shared_ptr<Awaited<Problem>> pending = std::make_shared<Awaited<Problem>>();
        m_pending = pending;
        const LifetimeToken alive = m_lifetime.token();
        const std::optional<Problem> answered = co_await pending->wait(kNoAnswerBound);
        if (!alive)
            co_return Problem::because(QStringLiteral("beendet"));
        if (!answered || *answered)
            co_return answered ? Problem(*answered) : Problem::because(QStringLiteral("keine Antwort"));
    } else if (!m_refusal.isEmpty()) {
        co_return Problem::because(m_refusal);
    }
    m_hotkey = hotkey;
    m_active = true;
    co_return Problem::none();
}

bool FakeHotkeyTrigger::answer()
{
    if (!m_pending)
        return false;
    std::exchange(m_pending, nullptr)->give(m_refusal.isEmpty() ? Problem::none() : Problem::because(m_refusal));
    return true;
}

void FakeHotkeyTrigger::stop()
{
    m_transcript << QStringLiteral("stop");
    m_active = false;
    if (m_pending)
        std::exchange(m_pending, nullptr)->give(Problem::because(QStringLiteral("gestoppt")));
}

void FakeHotkeyTrigger::lose(const QString &reason)
{
    m_active = false;
    emit registrationLost(reason);
}

#include "platform/linux/HotkeyTriggersLinux.h"

HotkeyTriggersLinux::HotkeyTriggersLinux(std::vector<Route> routes, NoteSink notes, QObject *parent)
    : HotkeyTrigger(parent), m_routes(std::move(routes)), m_notes(std::move(notes))
{
}

HotkeyTriggersLinux::~HotkeyTriggersLinux() = default;

QString HotkeyTriggersLinux::backendName() const
{
    return m_current ? m_current->backendName() : QStringLiteral("noch keiner");
}

HotkeyTrigger::Reports HotkeyTriggersLinux::reports() const
{
    if (m_current)
        return m_current->reports();
    for (const Route &route : m_routes) {
        if (!route.skip())
            return route.reports;
    }
    return Reports::pressAndRelease;
}

HotkeyTrigger::Reports HotkeyTriggersLinux::desktopReports() const
{
    return m_currentRoute && m_currentRoute->insteadOfToggle ? Reports::pressOnly : reports();
}

QString HotkeyTriggersLinux::routeName() const
{
    return m_current && m_currentRoute ? m_currentRoute->name : QString();
}

Problem HotkeyTriggersLinux::start(const TriggerHotkey &hotkey)
{
    stop();
    QStringList refused;
    for (const Route &route : m_routes) {
        if (const Problem skipped = route.skip()) {
            refused << route.name + QStringLiteral(": ") + skipped.reason();
            continue;
        }
        std::unique_ptr<HotkeyTrigger> trigger = route.make();
        if (const Problem problem = trigger->start(hotkey)) {
            refused << route.name + QStringLiteral(": ") + problem.reason();
            continue;
        }
        const QString choice = route.name + (refused.isEmpty() ? QString() : QStringLiteral(" (") + refused.join(QStringLiteral("; ")) + QLatin1Char(')'));
        if (choice != m_lastChoice && m_notes)
            m_notes(QStringLiteral("Hotkey: ") + choice);
        m_lastChoice = choice;
        m_unboundReason.clear();
        take(std::move(trigger), route);
        return Problem::none();
    }
    const QString reason = QStringLiteral("Dieser Desktop bindet den Hotkey nicht (") + refused.join(QStringLiteral("; "))
                           + QLatin1Char(')');
    if (reason != m_lastChoice && m_notes)
        m_notes(QStringLiteral("Hotkey: keiner – ") + reason);
    m_lastChoice = reason;
    m_unboundReason = reason;
    return Problem::because(reason);
}

void HotkeyTriggersLinux::take(std::unique_ptr<HotkeyTrigger> trigger, const Route &route)
{
    m_current = std::move(trigger);
    m_currentRoute = &route;
    connect(m_current.get(), &HotkeyTrigger::pressed, this, &HotkeyTrigger::pressed);
    connect(m_current.get(), &HotkeyTrigger::released, this, &HotkeyTrigger::released);
    connect(m_current.get(), &HotkeyTrigger::interrupted, this, &HotkeyTrigger::interrupted);
    connect(m_current.get(), &HotkeyTrigger::registrationLost, this, &HotkeyTrigger::registrationLost);
}

void HotkeyTriggersLinux::stop()
{
    if (!m_current)
        return;
    m_current->stop();
    m_current->disconnect(this);
    // It may be inside one of its own calls back (a lost binding): it goes in a later turn.
    m_current.release()->deleteLater();
    m_currentRoute = nullptr;
}

bool HotkeyTriggersLinux::isActive() const
{
    return m_current && m_current->isActive();
}

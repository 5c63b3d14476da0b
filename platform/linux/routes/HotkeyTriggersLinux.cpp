#include "platform/linux/routes/HotkeyTriggersLinux.h"

HotkeyTriggersLinux::Route HotkeyTriggersLinux::Route::binding(QString name, std::function<Problem()> skip,
                                                               std::function<std::unique_ptr<HotkeyTrigger>()> make,
                                                               Reports reports, bool insteadOfToggle)
{
    Route route;
    route.name = std::move(name);
    route.skip = std::move(skip);
    route.open = opening<HotkeyTrigger>(std::move(make), [](HotkeyTrigger &trigger, TriggerHotkey hotkey) {
        return trigger.start(std::move(hotkey));
    });
    route.reports = reports;
    route.insteadOfToggle = insteadOfToggle;
    return route;
}

HotkeyTriggersLinux::HotkeyTriggersLinux(std::vector<Route> routes, NoteSink notes, QObject *parent)
    : HotkeyTrigger(parent), m_routes(std::move(routes)), m_notes(std::move(notes))
{
}

HotkeyTriggersLinux::~HotkeyTriggersLinux()
{
    m_lifetime.end();
    stop();
}

QString HotkeyTriggersLinux::backendName() const
{
    return m_current ? m_current->backendName() : QStringLiteral("noch keiner");
}

HotkeyTrigger::Reports HotkeyTriggersLinux::reports() const
{
    if (m_current)
        return m_current->reports();
    for (const Route &route : m_routes) {
        if (!route.skip || !route.skip())
            return route.reports;
    }
    return Reports::pressAndRelease;
}

HotkeyTrigger::Reports HotkeyTriggersLinux::desktopReports() const
{
    if (m_currentRoute < 0 || !m_routes[m_currentRoute].insteadOfToggle)
        return reports();
    const int desktops = desktopRouteAfterChoice();
    return desktops >= 0 ? m_routes[desktops].reports : Reports::pressAndRelease;
}

bool HotkeyTriggersLinux::desktopBindsNothing() const
{
    if (m_unboundReason)
        return true;
    return m_currentRoute >= 0 && m_routes[m_currentRoute].insteadOfToggle && desktopRouteAfterChoice() < 0;
}

int HotkeyTriggersLinux::desktopRouteAfterChoice() const
{
    for (int route = m_currentRoute + 1; route < int(m_routes.size()); ++route) {
        if (!m_routes[route].skip || !m_routes[route].skip())
            return route;
    }
    return -1;
}

QString HotkeyTriggersLinux::routeName() const
{
    return m_current && m_currentRoute >= 0 ? m_routes[m_currentRoute].name : QString();
}

void HotkeyTriggersLinux::noteChoice(const QString &line)
{
    if (line != m_lastChoice && m_notes)
        m_notes(line);
    m_lastChoice = line;
}

QCoro::Task<Problem> HotkeyTriggersLinux::start(TriggerHotkey hotkey)
{
    stop();
    const quint64 run = m_run;
    const LifetimeToken alive = m_lifetime.token();
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    const std::function<bool()> current = [alive, run, this] { return alive && run == m_run; };
    QCoro::Task<RouteChoice<HotkeyTrigger>> choosing = chooseRoute(m_routes, current, std::move(hotkey));
    RouteChoice<HotkeyTrigger> choice = co_await choosing;
    if (choice.abandoned || !alive || run != m_run)
        co_return Problem::because(QStringLiteral("Durch einen neueren Start ersetzt"));
    m_started = true;
    const QString need = QStringLiteral("Hotkey");
    if (choice.isServed()) {
        noteChoice(DesktopRoutesText::chosen(need, m_routes[choice.route].name, choice.refusals));
        m_unboundReason = Problem::none();
        take(std::move(choice.service), choice.route);
        co_return Problem::none();
    }
    const QString why = QStringLiteral("Dieser Desktop bindet den Hotkey nicht");
    noteChoice(DesktopRoutesText::none(need, QStringLiteral("keiner"), why, choice.refusals));
    m_unboundReason = Problem::because(DesktopRoutesText::reason(why, choice.refusals));
    // A copy: GCC 12 moves from a member named in co_return.
    co_return Problem(m_unboundReason);
}

void HotkeyTriggersLinux::take(std::unique_ptr<HotkeyTrigger> trigger, int route)
{
    m_current = std::move(trigger);
    m_currentRoute = route;
    connect(m_current.get(), &HotkeyTrigger::pressed, this, &HotkeyTrigger::pressed);
    connect(m_current.get(), &HotkeyTrigger::released, this, &HotkeyTrigger::released);
    connect(m_current.get(), &HotkeyTrigger::interrupted, this, &HotkeyTrigger::interrupted);
    connect(m_current.get(), &HotkeyTrigger::registrationLost, this, &HotkeyTrigger::registrationLost);
}

void HotkeyTriggersLinux::stop()
{
    ++m_run;
    if (!m_current)
        return;
    m_current->stop();
    m_current->disconnect(this);
    // It may be inside one of its own calls back (a lost binding): it goes in a later turn.
    m_current.release()->deleteLater();
    m_currentRoute = -1;
}

bool HotkeyTriggersLinux::isActive() const
{
    return m_current && m_current->isActive();
}

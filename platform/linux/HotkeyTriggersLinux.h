#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/HotkeyTrigger.h"

#include <functional>
#include <memory>
#include <vector>

// The hotkey on Wayland: the first desktop route that binds it, tried in order at every start (a
// portal advertises interfaces it cannot serve, so only trying tells). The route taken and why
// the earlier ones were not go to the log whenever the choice changes.
class HotkeyTriggersLinux final : public HotkeyTrigger {
    Q_OBJECT
public:
    struct Route {
        QString name;
        // Why this route is not tried now (its desktop is not running, the user did not allow
        // it); none when it is worth a try.
        std::function<Problem()> skip;
        std::function<std::unique_ptr<HotkeyTrigger>()> make;
        Reports reports = Reports::pressAndRelease;
        // A route the user allowed in place of the desktop's own, which only toggles.
        bool insteadOfToggle = false;
    };

    HotkeyTriggersLinux(std::vector<Route> routes, NoteSink notes, QObject *parent = nullptr);
    ~HotkeyTriggersLinux() override;

    // The route that binds the hotkey now; "noch keiner" before a start and when none binds it.
    QString backendName() const override;
    // The route's; before the first start, what the first route that may be tried would report.
    Reports reports() const override;
    // What the desktop's own route reports: press only also where the user's choice holds instead.
    Reports desktopReports() const;
    // The route that binds the hotkey now, as its name above says it; empty when none does.
    QString routeName() const;
    // Why no route binds it after the last start; empty while one does and before a start.
    QString unboundReason() const { return m_unboundReason; }
    Problem start(const TriggerHotkey &hotkey) override;
    void stop() override;
    bool isActive() const override;

private:
    void take(std::unique_ptr<HotkeyTrigger> trigger, const Route &route);

    std::vector<Route> m_routes;
    NoteSink m_notes;
    std::unique_ptr<HotkeyTrigger> m_current;
    const Route *m_currentRoute = nullptr;
    QString m_lastChoice;
    QString m_unboundReason;
};

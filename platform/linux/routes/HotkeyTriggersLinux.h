#pragma once

#include "platform/core/Lifetime.h"
#include "platform/core/NoteSink.h"
#include "platform/linux/routes/DesktopRoute.h"
#include "platform/services/HotkeyTrigger.h"

#include <memory>
#include <vector>

// The hotkey on Wayland: the first desktop route that binds it, tried in order at every start (a
// portal advertises interfaces it cannot serve, so only trying tells). The route taken and why
// the earlier ones were not go to the log whenever the choice changes.
class HotkeyTriggersLinux final : public HotkeyTrigger {
    Q_OBJECT
public:
    struct Route : DesktopRoute<HotkeyTrigger, TriggerHotkey> {
        Reports reports = Reports::pressAndRelease;
        // A route the user allowed in place of the desktop's own, which only toggles or binds
        // nothing.
        bool insteadOfToggle = false;

        // A route whose trigger `make` makes and whose start() binds the hotkey.
        static Route binding(QString name, std::function<Problem()> skip,
                             std::function<std::unique_ptr<HotkeyTrigger>()> make,
                             Reports reports = Reports::pressAndRelease, bool insteadOfToggle = false);
    };

    HotkeyTriggersLinux(std::vector<Route> routes, NoteSink notes, QObject *parent = nullptr);
    ~HotkeyTriggersLinux() override;

    // The route that binds the hotkey now; "noch keiner" before a start and when none binds it.
    QString backendName() const override;
    // The route's; before the first start, what the first route that may be tried would report.
    Reports reports() const override;
    // What the desktop's own route reports: press only also where the user's choice holds instead
    // of a route that toggles.
    Reports desktopReports() const;
    // No route of the desktop's own binds the hotkey: none did at the last start, or only the
    // user's choice did and none of the desktop's would be tried after it. False before a start.
    bool desktopBindsNothing() const;
    // The route that binds the hotkey now, as its name above says it; empty when none does.
    QString routeName() const;
    // Why no route binds it after the last start; none while one does and before a start.
    const Problem &unboundReason() const { return m_unboundReason; }
    // Whether a start has ended at least once since this was made.
    bool hasStarted() const { return m_started; }
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override;

private:
    void take(std::unique_ptr<HotkeyTrigger> trigger, int route);
    // The first route after the current one that would be tried; -1 for none.
    int desktopRouteAfterChoice() const;
    void noteChoice(const QString &line);

    std::vector<Route> m_routes;
    NoteSink m_notes;
    std::unique_ptr<HotkeyTrigger> m_current;
    int m_currentRoute = -1;
    QString m_lastChoice;
    Problem m_unboundReason;
    bool m_started = false;
    quint64 m_run = 0;
    Lifetime m_lifetime;
};

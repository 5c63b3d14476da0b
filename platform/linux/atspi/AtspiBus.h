#pragma once

#include "platform/core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include <optional>

// What the session bus last said about the accessibility bus: whether it runs and whether it is
// enabled. Kept up to date by the bus's own announcements (owner changes, PropertiesChanged of
// org.a11y.Status) and by refreshes whose answers are taken when they come; only the first
// question waits. Main thread only.
class AtspiBus final : public QObject {
public:
    // Asks once, bounded, so that the first read has an answer.
    explicit AtspiBus(int timeoutMs);

    std::optional<bool> present() const { return m_present; }
    bool enabled() const { return m_enabled; }

    // Asks again without waiting; at most one question is on its way.
    void refreshEnabled();
    // Sets the flag without waiting; the bus announces the change, and a refused call is asked again.
    void enable();

private:
    static QDBusMessage enabledQuery();
    QCoro::Task<> askEnabled(LifetimeToken alive);
    QCoro::Task<> setEnabled(QDBusMessage message, LifetimeToken alive);

    QDBusServiceWatcher m_watcher;
    std::optional<bool> m_present;
    bool m_enabled = false;
    bool m_refreshing = false;
    Lifetime m_lifetime;
};

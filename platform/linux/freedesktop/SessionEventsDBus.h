#pragma once

#include "platform/services/SessionEvents.h"

#include <QDBusConnection>

// logind (system bus): PrepareForSleep, and the own session's Lock signal and Active property;
// org.freedesktop.ScreenSaver (session bus): ActiveChanged.
class SessionEventsDBus final : public SessionEvents {
    Q_OBJECT
public:
    explicit SessionEventsDBus(QDBusConnection systemBus = QDBusConnection::systemBus(),
                               QDBusConnection sessionBus = QDBusConnection::sessionBus());

private:
    void watchSession(const QString &path);

    QDBusConnection m_system;
    QDBusConnection m_session;
};

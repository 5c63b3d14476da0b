#pragma once

#include "platform/services/SessionEvents.h"

#include <QDBusConnection>
#include <QVariantMap>

// logind (system bus): PrepareForSleep, and the own session's Lock signal and Active property;
// org.freedesktop.ScreenSaver (session bus): ActiveChanged.
class SessionEventsDBus final : public SessionEvents {
    Q_OBJECT
public:
    explicit SessionEventsDBus(QDBusConnection systemBus = QDBusConnection::systemBus(),
                               QDBusConnection sessionBus = QDBusConnection::sessionBus());

private slots:
    void onPrepareForSleep(bool start);
    void onSessionLock();
    void onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void onScreenSaverActiveChanged(bool active);

private:
    void watchSession(const QString &path);

    QDBusConnection m_system;
    QDBusConnection m_session;
};

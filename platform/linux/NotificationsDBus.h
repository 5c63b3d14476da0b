#pragma once

#include "platform/services/Notifications.h"

#include <QDBusConnection>

// org.freedesktop.Notifications on the session bus. "Authorised" means the service is there
// (running or activatable): the desktop has no per-program permission of its own.
class NotificationsDBus final : public Notifications {
public:
    explicit NotificationsDBus(QString applicationName, QDBusConnection connection = QDBusConnection::sessionBus());

    bool isAvailable() const override;
    void requestAuthorization(AuthorizationHandler done) override;
    void post(const QString &title, const QString &body, FailureHandler failed) override;

private:
    QString m_applicationName;
    QDBusConnection m_connection;
};

#pragma once

#include "platform/core/Problem.h"
#include "platform/services/Notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>

// org.freedesktop.Notifications on the session bus. "Authorised" means the service is there
// (running or activatable): the desktop has no per-program permission of its own.
class NotificationsDBus final : public Notifications {
public:
    explicit NotificationsDBus(QString applicationName, QDBusConnection connection = QDBusConnection::sessionBus());

    bool isAvailable() const override;
    void requestAuthorization(AuthorizationHandler done) override;
    void post(const QString &title, const QString &body, FailureHandler failed) override;
    // For a process about to end, which has no event loop left to hear the answer: posts and waits
    // for the service's answer at most `timeout`; why it could not be shown.
    Problem postBeforeExit(const QString &title, const QString &body, std::chrono::milliseconds timeout);

private:
    QDBusMessage notifyMessage(const QString &title, const QString &body) const;

    QString m_applicationName;
    QDBusConnection m_connection;
};

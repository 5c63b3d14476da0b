#pragma once

#include "platform/services/Notifications.h"

#include <QStringList>

// Test double: answers at once and records a readable transcript:
// "requestAuthorization", "post(Titel | Text)".
class FakeNotifications final : public Notifications {
public:
    bool isAvailable() const override { return available; }
    void requestAuthorization(AuthorizationHandler done) override;
    void post(const QString &title, const QString &body, FailureHandler failed) override;

    bool available = true;
    bool grant = true;
    // Non-empty: the answer to the authorization request fails with this description.
    QString authorizationError;
    // Non-empty: every post fails with this description.
    QString postError;

    QStringList transcript;
    struct Posted {
        QString title;
        QString body;
    };
    QList<Posted> posted;
};

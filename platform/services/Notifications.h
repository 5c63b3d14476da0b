#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The desktop's notification service: immediate notifications with a title and a body.
// Completion handlers run on the main thread, possibly after the caller is gone; keep them
// free of references to short-lived objects.
class Notifications {
public:
    // `error` is empty when the answer came; otherwise a German description of the failure.
    using AuthorizationHandler = std::function<void(bool granted, const QString &error)>;
    // Called only when the service refused the notification, with a German description.
    using FailureHandler = std::function<void(const QString &error)>;

    virtual ~Notifications() = default;

    virtual bool isAvailable() const = 0;
    // Asks whether notifications may be shown (alert and sound).
    virtual void requestAuthorization(AuthorizationHandler done) = 0;
    // Shows one notification at once, with the default sound. Permission is not consulted first.
    virtual void post(const QString &title, const QString &body, FailureHandler failed) = 0;

    // The Linux backend (org.freedesktop.Notifications on the session bus); the notifications
};

#pragma once

#include <QString>

class Notifications;

// The program's immediate notifications: asks for permission once per run and posts.
// Main thread only. Without a reachable notification service nothing is asked or posted.
class Notifier {
public:
    explicit Notifier(Notifications &service);
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    void requestAuthorizationIfNeeded();
    void post(const QString &title, const QString &body);

private:
    Notifications &m_service;
    bool m_authorizationRequested = false;
};

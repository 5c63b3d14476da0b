#pragma once

#include <QObject>

// Events of the login session that must end a running recording.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The machine is about to sleep.
    void willSleep();
    // The user switched to another login; this session is no longer the active one.
    void sessionResignedActive();
    // The screen was locked.
    void screenLocked();
};

#pragma once

#include <QObject>

#include <memory>

// Events of the login session that must end a running recording.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // logind and the screen saver over D-Bus.
    static std::unique_ptr<SessionEvents> createDefault();

signals:
    // The machine is about to sleep.
    void willSleep();
    // The user switched to another login; this session is no longer the active one.
    void sessionResignedActive();
    // The screen was locked.
    void screenLocked();
};

// Test double: tests fire the events by hand.
class FakeSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;
    void fireWillSleep() { emit willSleep(); }
    void fireSessionResignedActive() { emit sessionResignedActive(); }
    void fireScreenLocked() { emit screenLocked(); }
};

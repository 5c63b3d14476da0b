#pragma once

#include "platform/services/SessionEvents.h"

// Test double: tests fire the events by hand.
class FakeSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;
    void fireWillSleep() { emit willSleep(); }
    void fireSessionResignedActive() { emit sessionResignedActive(); }
    void fireScreenLocked() { emit screenLocked(); }
};

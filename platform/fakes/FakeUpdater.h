#pragma once

#include "platform/services/Updater.h"

#include <QStringList>

// Test double: records a readable transcript ("start", "automaticChecks(true)",
// "checkInBackground", "checkOnUsersBehalf"); the test plays the
// framework's part by calling the driver itself.
class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(UpdaterDriver &driver) : m_driver(driver) {}

    Problem start() override;
    void setAutomaticallyChecks(bool on) override;
    void checkInBackground() override;
    void checkOnUsersBehalf() override;
    bool updateInProgress() const override { return inProgress; }

    UpdaterDriver &driver() const { return m_driver; }

    // Set: start() fails with this reason.
    Problem startError;
    bool inProgress = false;
    bool automaticChecks = false;
    QStringList transcript;

private:
    UpdaterDriver &m_driver;
};

#pragma once

#include "platform/core/Published.h"

#include <QString>

#include <optional>

class AppSettings;

// The program's update driver. No software-update framework serves this build yet, so it stays
// idle: start() only logs that, and a check the user asks for reports that updates are not
// available here.
class UpdateController {
public:
    struct Stage {
        enum class Kind { offered, working, failed, idle, checking, upToDate };
        Kind kind = Kind::idle;
        QString version;               // offered
        QString notes;                 // offered
        QString text;                  // working: the label; failed: the message
        std::optional<double> progress; // working

        static Stage idle() { return {}; }
        static Stage failed(QString message) { return {Kind::failed, {}, {}, std::move(message), {}}; }
        bool operator==(const Stage &) const = default;
    };

    explicit UpdateController(AppSettings &settings);
    UpdateController(const UpdateController &) = delete;
    UpdateController &operator=(const UpdateController &) = delete;

    ChangeSignal objectWillChange;
    Published<Stage> stage{Stage::idle(), &objectWillChange};
    const QString &currentVersion() const { return m_currentVersion; }

    // The driver wants its window shown or hidden.
    Event<> presentRequested;
    Event<> dismissRequested;

    void start();
    void checkForUpdates();
    bool hasUpdater() const { return false; }

private:
    AppSettings &m_settings;
    QString m_currentVersion;
};

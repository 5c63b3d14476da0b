#pragma once

#include <QString>

// The sway session this program runs in: where its IPC socket is ($SWAYSOCK). Read once by the
// desktop's routes and handed to every sway backend, so that no backend reads the environment.
class SwaySession {
public:
    SwaySession() = default;
    explicit SwaySession(QString socketPath) : m_socketPath(std::move(socketPath)) {}

    // The session named by $SWAYSOCK; one that is not running outside sway.
    static SwaySession fromEnvironment() { return SwaySession(qEnvironmentVariable("SWAYSOCK")); }

    bool isRunning() const { return !m_socketPath.isEmpty(); }
    const QString &socketPath() const { return m_socketPath; }

private:
    QString m_socketPath;
};

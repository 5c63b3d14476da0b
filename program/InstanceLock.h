#pragma once

#include <QString>

// One running copy per user session: a second one would record and paste every dictation twice.
// Held as an flock(2) on a file in the session's runtime folder, so the lock goes with the
// process however it ends (a crash or SIGKILL leaves nothing stale behind).
class InstanceLock {
public:
    // Tries to take the lock at `path`; never waits.
    explicit InstanceLock(const QString &path = defaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class State {
        held,
        // Another process holds it: the program runs already.
        heldElsewhere,
        // The lock file could not be opened or locked; the program starts all the same rather
        // than refuse to start over a folder problem.
        unavailable,
    };
    State state() const { return m_state; }
    // Why the lock is unavailable, for the log.
    const QString &problem() const { return m_problem; }

    // "Quillmar.lock" in $XDG_RUNTIME_DIR (Qt's fallback when that is unset).
    static QString defaultPath();
    // The one line a second start tells the user.
    static QString alreadyRunningText();
    // The notification's second line: where the running copy is found.
    static QString whereItRunsText();

private:
    int m_fd = -1;
    State m_state = State::unavailable;
    QString m_problem;
};

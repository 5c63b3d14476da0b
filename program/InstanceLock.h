#pragma once

#include "platform/core/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <vector>

// One running copy per user: a second one would record and paste every dictation twice, and could
// take the first one's open recording. Held as flock(2) locks on a file in the session's runtime
// folder and on one beside the private recordings folder (two copies started with different
// runtime folders still share that one), so the locks go with the process however it ends (a
// crash or SIGKILL leaves nothing stale behind).
class InstanceLock {
public:
    // Tries to take every lock in `paths`; never waits.
    explicit InstanceLock(const QStringList &paths = defaultPaths());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class State {
        held,
        // Another process holds one: the program runs already.
        heldElsewhere,
        // A lock file could not be opened or locked (its folder missing or read-only, the path a
        // folder): the program does not start, since it could not tell a second copy.
        unavailable,
    };
    State state() const { return m_state; }
    // Why a lock is unavailable, for the message.
    const QString &problem() const { return m_problem; }

    // "Quillmar.lock" in $XDG_RUNTIME_DIR (Qt's fallback only when that is unset), and "Quillmar.lock"
    // in the program's state folder above the recordings.
    static QStringList defaultPaths();
    // The one line a second start tells the user.
    static QString alreadyRunningText();
    // The notification's second line: where the running copy is found.
    static QString whereItRunsText();
    // The one line a second start tells where the running copy opened its settings (no tray).
    static QString settingsShownText();
    // The line a start without its lock tells the user.
    static QString unavailableText(const QString &problem);

private:
    std::vector<UniqueFd> m_fds;
    State m_state = State::held;
    QString m_problem;
};

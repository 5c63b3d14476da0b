#pragma once

#include "platform/core/Problem.h"
#include "platform/core/UniqueFd.h"

#include <QByteArray>
#include <QString>

// Where the recordings of running dictations and their live text lie: a folder of the user's own
// ($XDG_STATE_HOME/Quillmar/recordings), so that no other user of the machine reads a dictation
// while it is spoken or plants one, and so that it survives a power loss (unlike the temporary
// folder). Beside each recording lies a note of the process that records it, so that a second
// copy never takes an open recording for one left behind.
namespace RecordingsFolder {

// Computed on every call from the environment; creates nothing.
QString path();

// The folder, checked and opened once: its files are made and replaced relative to the open
// folder, so that a folder swapped for a link after the check cannot redirect them.
class Open {
public:
    // Makes the folder (and the program's folder above it) 0700 where missing, opens both without
    // following links and checks that they are real folders of this user; a folder of ours with
    // wider rights is narrowed.
    explicit Open(const QString &folder = path());
    Open(const Open &) = delete;
    Open &operator=(const Open &) = delete;

    // Why the folder may not be used; no problem when it is open.
    const Problem &problem() const { return m_problem; }
    bool isOpen() const { return m_fd.isValid(); }
    const QString &folder() const { return m_folder; }
    QString filePath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // A new file 0600 in the folder (never an existing one, never through a link); its
    // descriptor, or none with errno set.
    UniqueFd create(const QString &name) const;
    // Replaces a file in the folder whole, or leaves it as it was (not synced to disk).
    Problem replace(const QString &name, const QByteArray &bytes) const;
    // The file's content when it is a plain file of at most `limit` bytes; none otherwise.
    std::optional<QByteArray> read(const QString &name, qint64 limit) const;
    void remove(const QString &name) const;
    // Whether the folder holds a plain file of that name (a link is none).
    bool holdsFile(const QString &name) const;
    // Moves a file of the folder to `target` (a path outside it), never replacing a file there;
    // across file systems by a copy, the original removed only once the copy is whole.
    Problem moveOut(const QString &name, const QString &target) const;

private:
    QString m_folder;
    UniqueFd m_fd;
    Problem m_problem;
};

// Checks the folder as Open does. No problem when it may be used.
Problem prepare(const QString &folder = path());

// The note of the recording process beside a recording: its name with ".owner".
QString ownerNotePath(const QString &recording);
// Writes the note naming this process (private, before the recording is opened). False on failure.
bool writeOwnerNote(const Open &folder, const QString &recordingName);
bool writeOwnerNote(const QString &recording);
// Whether the process the note names still runs. A recording without a readable note has no owner.
bool ownerRuns(const QString &recording);
// Notes whose recording is gone and whose process has ended (a full disk can leave them), and
// temporaries of a replace cut short: removed. The number removed.
int removeStrayNotes(const QString &folder);

} // namespace RecordingsFolder

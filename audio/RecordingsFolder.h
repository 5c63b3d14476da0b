#pragma once

#include <QString>

#include <optional>

// Where the recordings of running dictations and their live text lie: a folder of the user's own
// ($XDG_STATE_HOME/Quillmar/recordings), so that no other user of the machine reads a dictation
// while it is spoken or plants one, and so that it survives a power loss (unlike the temporary
// folder). Beside each recording lies a note of the process that records it, so that a second
// copy never takes an open recording for one left behind.
namespace RecordingsFolder {

// Computed on every call from the environment; creates nothing.
QString path();

// Makes the folder (and the program's folder above it) 0700 where missing, and checks that both
// are real folders of this user, not links; a folder of ours with wider rights is narrowed.
// Nothing when it may be used; else a German reason.
std::optional<QString> prepare(const QString &folder = path());

// Gives a file in the folder to its owner alone (0600). False when that failed.
bool makePrivate(const QString &file);

// The note of the recording process beside a recording: its name with ".owner".
QString ownerNotePath(const QString &recording);
// Writes the note naming this process (private, before the recording is opened). False on failure.
bool writeOwnerNote(const QString &recording);
// Whether the process the note names still runs. A recording without a readable note has no owner.
bool ownerRuns(const QString &recording);

} // namespace RecordingsFolder

#pragma once

#include <QString>

#include <atomic>

// The program's one logging facility: time-stamped, categorised lines appended to one file.
// Callers format the line on their own thread and never wait for the disk; all file work runs
// on one worker thread, in the order of the calls.
namespace DiagnosticsLog {

void note(const QString &category, const QString &message);
// Written only while verbose() is true (the default).
void trace(const QString &category, const QString &message);
// Empties the file, after every entry enqueued before.
void clear();

// $XDG_STATE_HOME/Quillmar.log, computed once on first use.
QString filePath();

bool verbose();
void setVerbose(bool on);

// Blocks until every entry enqueued so far is on disk. For shutdown and tests.
void flush();

} // namespace DiagnosticsLog

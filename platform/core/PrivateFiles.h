#pragma once

#include "platform/core/Problem.h"

#include <QByteArray>
#include <QString>

// The user's own files: dictations, the history and the log hold clients' health and financial
// data, so every folder the program makes for them is 0700 and every file 0600 from its first
// byte (not narrowed afterwards, whatever the umask).
namespace PrivateFiles {

inline constexpr unsigned folderMode = 0700;
inline constexpr unsigned fileMode = 0600;

// Makes the folder and its missing parents, each new one 0700; an existing one is left as it is.
Problem makeFolder(const QString &path);

// Whether the bytes must be on the disk before the rename (a power loss may otherwise leave an
// empty file in place on some file systems). Live texts written at every partial result are not.
enum class Durability { synced, unsynced };

// Writes the bytes to `name` in the folder open as `folderFd` (AT_FDCWD: `name` is a path): into
// a new temporary beside it (`name` + ".neu"), created 0600 without following links, renamed over
// the old file only when every byte was written and the file closed without error. On any failure
// the old file stays as it was and the temporary is removed.
Problem writeAtomically(int folderFd, const QString &name, const QByteArray &bytes,
                        Durability durability = Durability::synced);
inline Problem writeAtomically(const QString &path, const QByteArray &bytes, Durability durability = Durability::synced)
{
    return writeAtomically(-100 /* AT_FDCWD */, path, bytes, durability);
}

// Copies a file into a new file 0600 at `target` (never replacing one). A partial copy is removed.
Problem copyFile(const QString &source, const QString &target);
// The same with `source` in the folder open as `folderFd`, never read through a link.
Problem copyFile(int folderFd, const QString &source, const QString &target);

// Narrows an existing folder to 0700 or file to 0600 when group or others have any right; links
// are left alone. True when it was narrowed.
bool narrow(const QString &path);

// A German reason for an errno value, for messages that end in one.
QString reason(int error);

} // namespace PrivateFiles

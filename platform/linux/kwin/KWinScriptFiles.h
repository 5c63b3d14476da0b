#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// The files of our KWin scripts in the temporary folder. KWin reads a script from a file, so each
// lives in one, named with the process that made it ("quillmar-kwin-4711-aB3xYz.js") and removed
// when that process ends; one that ended with the compositor leaves its file behind, which the
// next start removes.
namespace KWinScriptFiles {

// A new file of this process holding the text, readable and writable by the user alone; none
// when it cannot be written.
std::unique_ptr<QTemporaryFile> write(const QString &folder, const QString &text);
// Removes the script files of our earlier processes that no longer run: only regular files of
// this user, never a link, never a file of a process that still runs. How many it removed.
int removeStale(const QString &folder);

} // namespace KWinScriptFiles

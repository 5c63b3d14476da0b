#pragma once

#include <QString>

// The user's files that hold dictations (the program folder with the history, its recordings and
// the rescue folder, and the diagnostics log) are made for the user alone; files an earlier
// version made readable for everyone are narrowed at start.
namespace PrivateData {

// Narrows the program folder, "Verlauf.json" and what was set aside beside it, the folders
// "Aufnahmen" and "Gerettete Diktate" with everything in them, and the log file to 0700 (folders)
// and 0600 (files); the model files are left as they are. Logs one line when anything was
// narrowed. The number narrowed.
int narrowExisting(const QString &programFolder, const QString &logFile);

} // namespace PrivateData

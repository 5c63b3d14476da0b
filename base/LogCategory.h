#pragma once

#include <QString>

// Every category of the diagnostics log, in one list: a line's category is always one of these.
// Some pairs look alike and are not: "legal" is the corpus, "gesetze" its update from the law
// portal and "gesetz" the spoken law references; "probe" is the pipeline check, "feldprobe" the
// field observation.
namespace LogCategory {

inline const QString app = QStringLiteral("app");
inline const QString audio = QStringLiteral("audio");
inline const QString bench = QStringLiteral("bench");
inline const QString blocks = QStringLiteral("blocks");
inline const QString cleanup = QStringLiteral("cleanup");
inline const QString commands = QStringLiteral("commands");
inline const QString context = QStringLiteral("context");
inline const QString controller = QStringLiteral("controller");
inline const QString desktop = QStringLiteral("desktop");
inline const QString diag = QStringLiteral("diag");
inline const QString feldprobe = QStringLiteral("feldprobe");
inline const QString fenster = QStringLiteral("fenster");
inline const QString gesetz = QStringLiteral("gesetz");
inline const QString gesetze = QStringLiteral("gesetze");
inline const QString history = QStringLiteral("history");
inline const QString hotkey = QStringLiteral("hotkey");
inline const QString insert = QStringLiteral("insert");
inline const QString learn = QStringLiteral("learn");
inline const QString legal = QStringLiteral("legal");
inline const QString marrow = QStringLiteral("marrow");
inline const QString menu = QStringLiteral("menu");
inline const QString migration = QStringLiteral("migration");
inline const QString monitor = QStringLiteral("monitor");
inline const QString notify = QStringLiteral("notify");
inline const QString permissions = QStringLiteral("permissions");
inline const QString pipeline = QStringLiteral("pipeline");
inline const QString probe = QStringLiteral("probe");
inline const QString rescue = QStringLiteral("rescue");
inline const QString settings = QStringLiteral("settings");
inline const QString speech = QStringLiteral("speech");
inline const QString tap = QStringLiteral("tap");
inline const QString timing = QStringLiteral("timing");
inline const QString update = QStringLiteral("update");
inline const QString vocab = QStringLiteral("vocab");

} // namespace LogCategory

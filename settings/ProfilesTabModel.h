#pragma once

#include "platform/services/Workspace.h"
#include "settings/PickerOption.h"
#include "text/AppProfile.h"

#include <QList>
#include <QString>

#include <optional>

// The Profiles tab's decisions over the stored profile list: each returns the list to store, or
// none when the action changes nothing.
namespace ProfilesTabModel {

inline const QString explanation = QStringLiteral(
    "Quillmar erkennt beim Diktatstart, in welchem Programm und in welchem Feld Sie schreiben, und wählt danach den "
    "Stil. Suchfelder bekommen immer rohen Text – dort wäre ein ausformulierter Satz falsch.");
inline const QString footnote =
    QStringLiteral("Was hier nicht steht, folgt der allgemeinen Einstellung im Reiter „Bereinigung“.");

QList<PickerOption<WritingStyle>> styleOptions();

// The row's profile as stored: the first of that id, else the row itself.
AppProfile row(const QList<AppProfile> &profiles, const AppProfile &shown);
// Replaces the first profile of the row's id (not the new value's) by the new value.
std::optional<QList<AppProfile>> writingRow(const QList<AppProfile> &profiles, const QString &rowId,
                                            const AppProfile &value);

// The application the user works in, as the tab is given it: none when there is none, when it is
// this program, or when it has no id; a profile already present changes nothing either. The new
// profile goes last, with the general style in force and the polish on.
std::optional<QList<AppProfile>> adding(const QList<AppProfile> &profiles, const std::optional<RunningApplication> &app,
                                        WritingStyle generalStyle);
// Every profile of the selected id goes.
QList<AppProfile> removing(const QList<AppProfile> &profiles, const std::optional<QString> &selection);

// The name shown in the "Programm" column: the desktop entry's name of the id where the desktop has
// one, else the stored name.
QString shownName(const AppProfile &profile);

} // namespace ProfilesTabModel

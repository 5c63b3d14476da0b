#pragma once

#include "text/TextBlock.h"

#include <QList>
#include <QString>

#include <optional>

// The Text blocks tab's decisions over the stored block list.
namespace TextBlocksTabModel {

inline const QString explanation = QStringLiteral(
    "Im Diktat aufrufen mit „Baustein ‹Name›“ – zum Beispiel „Baustein Anhörung“. Statt des Befehls erscheint der "
    "hinterlegte Text.");
inline const QString nothingSelected = QStringLiteral("Baustein auswählen oder anlegen");

// The name field trimmed of spaces and tabs (line breaks stay).
QString candidateName(const QString &typed);
bool canAdd(const QString &typed);

struct Added {
    QList<TextBlock> blocks;
    QString selection;
};
// A new empty block under the trimmed name, last; none for an empty name or one whose id is taken.
std::optional<Added> adding(const QList<TextBlock> &blocks, const QString &typed);
// Every block of the selected id goes.
QList<TextBlock> removing(const QList<TextBlock> &blocks, const std::optional<QString> &selection);
// The first block of the selected id, looked up afresh on every access, so an editor left open
// over a list that changed under it never reads or writes another block.
std::optional<TextBlock> selected(const QList<TextBlock> &blocks, const std::optional<QString> &selection);
std::optional<QList<TextBlock>> withContent(const QList<TextBlock> &blocks, const std::optional<QString> &selection,
                                            const QString &content);

// "Platzhalter: {Datum} · {Uhrzeit} · … – werden beim Einfügen ersetzt."
QString placeholderCaption();

} // namespace TextBlocksTabModel

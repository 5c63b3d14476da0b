#pragma once

#include <QByteArray>
#include <QString>

// How the history search compares: letter case only, in any Unicode form.
namespace HistorySearchFolding {

// The composed form with every character case-folded on its own, as a case-insensitive
// comparison folds it, in UTF-8: a byte search then finds exactly what that comparison finds.
QByteArray folded(const QString &text);
// Whether `needle` (folded) occurs in `haystack` (folded).
bool holds(const QByteArray &haystack, const QByteArray &needle);

} // namespace HistorySearchFolding

#pragma once

#include <QList>
#include <QString>

#include <algorithm>

// What the item models of the list tabs share about a stored list shown as rows.
namespace StoredRows {

// The first row whose entry has that id, or -1.
template <typename T>
int rowOf(const QList<T> &rows, const QString &id)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const T &entry) { return entry.id() == id; });
    return found == rows.end() ? -1 : int(found - rows.begin());
}

// Whether the stored list has other rows than the shown one (by the key the rows are known by),
// not only other values in them.
template <typename T, typename Key>
bool otherRows(const QList<T> &shown, const QList<T> &stored, Key key)
{
    return !std::equal(shown.begin(), shown.end(), stored.begin(), stored.end(),
                       [&](const T &a, const T &b) { return key(a) == key(b); });
}

} // namespace StoredRows

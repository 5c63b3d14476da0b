#pragma once

#include "app/DictationEntry.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The stored form of the history, "Verlauf.json": a pretty-printed JSON array of entries, newest
// first.
namespace DictationIndexCodec {

// Indented, one key per line, keys in the order of the record's fields.
QByteArray encode(const QList<DictationEntry> &entries);
// The whole list; none when the file is no array or any entry does not decode.
std::optional<QList<DictationEntry>> decode(const QByteArray &bytes);

// What could be read of a damaged index.
struct Salvage {
    // Every entry that decodes on its own, in file order.
    QList<DictationEntry> entries;
    // Entries seen but not readable, a cut-off last one included. The part of a cut file after
    // the cut cannot be counted: this is a lower bound.
    qsizetype lost = 0;
};
// Reads the objects of the top-level array one by one, so that one bad or cut-off entry costs
// only itself.
Salvage salvage(const QByteArray &bytes);

} // namespace DictationIndexCodec

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Bare RFC 1951 streams of a declared length, one rule for every reader of them.
namespace RawDeflate {

// Exactly `length` bytes, or none: the stream is broken, yields fewer bytes, or would yield more.
// A stream that yields exactly `length` bytes and then nothing more is whole even where its final
// block is missing. `length` >= 0.
std::optional<QByteArray> inflateExactly(QByteArrayView stream, qsizetype length);
// The same into `out`, which has room for `length` bytes; false where that gives none.
bool inflateExactlyInto(QByteArrayView stream, char *out, qsizetype length);

} // namespace RawDeflate

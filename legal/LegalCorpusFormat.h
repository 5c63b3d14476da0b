#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The file "LegalCorpus.deflate": 8 bytes of the JSON document's length L (unsigned, little-endian),
// then the document as one raw DEFLATE stream (no zlib or gzip header, no checksum).
namespace LegalCorpusFormat {

// One byte short of 512 MiB; also bounds the reader's allocation.
inline constexpr quint64 kMaxDocumentLength = 536'870'911;
inline constexpr qsizetype kHeaderSize = 8;
// The law texts' JSON compresses about fivefold; a length beyond this many times the stream is
// damage. Small documents (the tests', an empty corpus) may compress better.
inline constexpr qsizetype kMaxInflateRatio = 16;
inline constexpr qsizetype kAlwaysPlausibleLength = 1024 * 1024;

// The JSON document's bytes, or none: fewer than 9 bytes, L of 0 or above the limit or beyond what
// the stream's size can plausibly hold, a corrupt stream, one that ends before L bytes or one that
// would yield more (RawDeflate::inflateExactly).
std::optional<QByteArray> inflate(QByteArrayView file);

// The whole file for a JSON document, or none when the document is empty, too long for the format
// or the compressor gives no output. The output buffer is sized once, n + n/2 + 1024 bytes.
std::optional<QByteArray> deflate(QByteArrayView json);

} // namespace LegalCorpusFormat

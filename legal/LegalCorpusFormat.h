#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include <QList>

// The file "LegalCorpus.deflate" in one of two versions.
// - One stream: 8 bytes of the JSON document's length L (unsigned, little-endian), then the
//   document as one raw DEFLATE stream (no zlib or gzip header, no checksum).
// - Parts: the 8 bytes "QMKORP02" (never a length of the first version), the number of parts N
//   (4 bytes), N pairs of the part's length and its stream's length (8 bytes each), then the N raw
//   DEFLATE streams one after the other. The document is the parts one after the other; the
//   writer cuts it before each law, so the laws can be inflated and read side by side.
// Every number is unsigned and little-endian.
namespace LegalCorpusFormat {

// One byte short of 512 MiB; also bounds the reader's allocation.
inline constexpr quint64 kMaxDocumentLength = 536'870'911;
inline constexpr qsizetype kHeaderSize = 8;
// The law texts' JSON compresses about fivefold; a length beyond this many times the stream is
// damage. Small documents (the tests', an empty corpus) may compress better.
inline constexpr qsizetype kMaxInflateRatio = 16;
inline constexpr qsizetype kAlwaysPlausibleLength = 1024 * 1024;
inline constexpr char kPartsMagic[] = "QMKORP02";
// More than any corpus has laws; also bounds the header a reader takes in.
inline constexpr quint32 kMaxParts = 100'000;

// The document, and for a file of parts where each part ends in it (empty for one stream).
struct Inflated {
    QByteArray json;
    QList<qsizetype> partEnds;
};

// The JSON document's bytes, or none: fewer than 9 bytes, L of 0 or above the limit or beyond what
// the stream's size can plausibly hold, a corrupt stream, one that ends before L bytes or one that
// would yield more (RawDeflate::inflateExactly).
std::optional<QByteArray> inflate(QByteArrayView file);
// The same for either version; a file of parts is refused by the same rules for each stream and
// for the length of the whole, and its streams are inflated side by side.
std::optional<Inflated> inflateWithParts(QByteArrayView file);

// The whole file for a JSON document, or none when the document is empty, too long for the format
// or the compressor gives no output. The output buffer is sized once, n + n/2 + 1024 bytes.
std::optional<QByteArray> deflate(QByteArrayView json);
// The file of parts whose document is the parts one after the other; none when the document is
// empty or too long, or a part gives no output.
std::optional<QByteArray> deflateParts(const QList<QByteArray> &parts);

} // namespace LegalCorpusFormat

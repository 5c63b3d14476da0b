#include "legal/LegalCorpusFormat.h"

#include "legal/RawDeflate.h"

#include <QtEndian>

#include <zlib.h>

#ifdef QUILLMAR_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>

namespace LegalCorpusFormat {

namespace {

constexpr qsizetype kMagicSize = 8;
constexpr qsizetype kPairSize = 16;

bool isParts(QByteArrayView file)
{
    return file.size() >= kMagicSize && std::memcmp(file.data(), kPartsMagic, kMagicSize) == 0;
}

// Checked before allocating: a damaged or hostile file may declare any length it likes.
bool plausible(quint64 length, qsizetype fileSize)
{
    return length <= kMaxDocumentLength
        && length <= quint64(std::max<qsizetype>(kAlwaysPlausibleLength, fileSize * kMaxInflateRatio));
}

std::optional<Inflated> inflateParts(QByteArrayView file)
{
    if (file.size() < kMagicSize + 4)
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(file.data() + kMagicSize);
    const qsizetype table = kMagicSize + 4;
    if (count == 0 || count > kMaxParts || file.size() < table + qsizetype(count) * kPairSize)
        return std::nullopt;
    struct Part {
        qsizetype at = 0;   // in the document
        qsizetype length = 0;
        QByteArrayView stream;
    };
    QList<Part> parts(count);
    quint64 total = 0;
    quint64 streamAt = quint64(table) + quint64(count) * kPairSize;
    for (quint32 i = 0; i < count; ++i) {
        const char *pair = file.data() + table + qsizetype(i) * kPairSize;
        const quint64 length = qFromLittleEndian<quint64>(pair);
        const quint64 streamLength = qFromLittleEndian<quint64>(pair + 8);
        if (length == 0 || length > kMaxDocumentLength || streamLength > quint64(file.size()) - streamAt)
            return std::nullopt;
        parts[i] = {qsizetype(total), qsizetype(length), file.sliced(qsizetype(streamAt), qsizetype(streamLength))};
        total += length;
        streamAt += streamLength;
        if (!plausible(total, file.size()) || !plausible(length, qsizetype(streamLength)))
            return std::nullopt;
    }
    if (streamAt != quint64(file.size()))
        return std::nullopt;
    Inflated out;
    out.json = QByteArray(qsizetype(total), Qt::Uninitialized);
    std::atomic<bool> failed = false;
    char *document = out.json.data();
    QtConcurrent::blockingMap(parts, [&](const Part &part) {
        if (!failed && !RawDeflate::inflateExactlyInto(part.stream, document + part.at, part.length))
            failed = true;
    });
    if (failed)
        return std::nullopt;
    out.partEnds.reserve(count);
    for (const Part &part : parts)
        out.partEnds.append(part.at + part.length);
    return out;
}

} // namespace

std::optional<Inflated> inflateWithParts(QByteArrayView file)
{
    if (isParts(file))
        return inflateParts(file);
    std::optional<QByteArray> json = inflate(file);
    if (!json)
        return std::nullopt;
    return Inflated{std::move(*json), {}};
}

std::optional<QByteArray> inflate(QByteArrayView file)
{
    if (isParts(file)) {
        std::optional<Inflated> parts = inflateParts(file);
        return parts ? std::optional<QByteArray>(std::move(parts->json)) : std::nullopt;
    }
    if (file.size() < kHeaderSize + 1)
        return std::nullopt;
    const quint64 length = qFromLittleEndian<quint64>(file.data());
    if (length == 0 || length > kMaxDocumentLength)
        return std::nullopt;
    const QByteArrayView stream = file.sliced(kHeaderSize);
    if (!plausible(length, stream.size()))
        return std::nullopt;
    return RawDeflate::inflateExactly(stream, qsizetype(length));
}

std::optional<QByteArray> deflate(QByteArrayView json)
{
    const auto n = quint64(json.size());
    if (n == 0 || n > kMaxDocumentLength)
        return std::nullopt;
    const qsizetype capacity = qsizetype(n + n / 2 + 1024);
    QByteArray out(kHeaderSize + capacity, '\0');
    qsizetype written = 0;
#ifdef QUILLMAR_HAVE_LIBDEFLATE
    constexpr int kLevel = 9;
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(kLevel), libdeflate_free_compressor);
    if (!compressor)
        return std::nullopt;
    written = qsizetype(libdeflate_deflate_compress(compressor.get(), json.data(), size_t(n),
                                                    out.data() + kHeaderSize, size_t(capacity)));
#else
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    const std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&z, deflateEnd);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(json.data()));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef *>(out.data() + kHeaderSize);
    z.avail_out = uInt(capacity);
    if (::deflate(&z, Z_FINISH) != Z_STREAM_END)
        return std::nullopt;
    written = qsizetype(z.total_out);
#endif
    if (written <= 0)
        return std::nullopt;
    qToLittleEndian<quint64>(n, out.data());
    out.truncate(kHeaderSize + written);
    return out;
}

std::optional<QByteArray> deflateParts(const QList<QByteArray> &parts)
{
    quint64 total = 0;
    for (const QByteArray &part : parts)
        total += quint64(part.size());
    if (parts.isEmpty() || total == 0 || total > kMaxDocumentLength || quint64(parts.size()) > kMaxParts)
        return std::nullopt;
    // Each part as a file of one stream, whose header the file of parts does without.
    QList<std::optional<QByteArray>> streams(parts.size());
    QList<qsizetype> order(parts.size());
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(order, [&](qsizetype i) { streams[i] = deflate(parts[i]); });
    QByteArray out(kPartsMagic, kMagicSize);
    QByteArray number(4, '\0');
    qToLittleEndian<quint32>(quint32(parts.size()), number.data());
    out += number;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!streams[i])
            return std::nullopt;
        QByteArray pair(kPairSize, '\0');
        qToLittleEndian<quint64>(quint64(parts[i].size()), pair.data());
        qToLittleEndian<quint64>(quint64(streams[i]->size() - kHeaderSize), pair.data() + 8);
        out += pair;
    }
    for (const std::optional<QByteArray> &stream : streams)
        out += QByteArrayView(*stream).sliced(kHeaderSize);
    return out;
}

} // namespace LegalCorpusFormat

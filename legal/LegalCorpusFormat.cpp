#include "legal/LegalCorpusFormat.h"

#include "legal/RawDeflate.h"

#include <QtEndian>

#include <zlib.h>

#ifdef QUILLMAR_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <memory>

namespace LegalCorpusFormat {

std::optional<QByteArray> inflate(QByteArrayView file)
{
    if (file.size() < kHeaderSize + 1)
        return std::nullopt;
    const quint64 length = qFromLittleEndian<quint64>(file.data());
    if (length == 0 || length > kMaxDocumentLength)
        return std::nullopt;
    const QByteArrayView stream = file.sliced(kHeaderSize);
    // Checked before allocating: a damaged or hostile file may declare any length it likes.
    if (length > quint64(std::max<qsizetype>(kAlwaysPlausibleLength, stream.size() * kMaxInflateRatio)))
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

} // namespace LegalCorpusFormat

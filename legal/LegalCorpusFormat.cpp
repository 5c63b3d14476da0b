#include "legal/LegalCorpusFormat.h"

#include <QtEndian>

#include <zlib.h>

#ifdef QUILLMAR_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <memory>

namespace LegalCorpusFormat {

namespace {

// zlib's streaming inflate stops by itself when the output buffer is full, which is the rule for
// a stream longer than its length field.
std::optional<QByteArray> inflateWithZlib(QByteArrayView stream, qsizetype length)
{
    QByteArray out(length, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    const std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&z, inflateEnd);
    qsizetype produced = 0;
    qsizetype consumed = 0;
    int status = Z_OK;
    // zlib counts in 32-bit units; loop so that any size within the limit fits.
    while (status == Z_OK && produced < length) {
        const auto inChunk = std::min<qsizetype>(stream.size() - consumed, 1 << 30);
        const auto outChunk = std::min<qsizetype>(length - produced, 1 << 30);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data() + consumed));
        z.avail_in = uInt(inChunk);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        z.avail_out = uInt(outChunk);
        status = ::inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (status == Z_BUF_ERROR && inChunk == 0)
            break;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    if (status != Z_OK && status != Z_STREAM_END)
        return std::nullopt;
    if (produced != length)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QByteArray> inflate(QByteArrayView file)
{
    if (file.size() < kHeaderSize + 1)
        return std::nullopt;
    const quint64 length = qFromLittleEndian<quint64>(file.data());
    if (length == 0 || length > kMaxDocumentLength)
        return std::nullopt;
    const QByteArrayView stream = file.sliced(kHeaderSize);
#ifdef QUILLMAR_HAVE_LIBDEFLATE
    // One whole-buffer call; libdeflate is several times faster than zlib here.
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        return std::nullopt;
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    size_t produced = 0;
    const auto result = libdeflate_deflate_decompress(decompressor.get(), stream.data(), size_t(stream.size()),
                                                      out.data(), size_t(length), &produced);
    if (result == LIBDEFLATE_SUCCESS)
        return produced == length ? std::optional<QByteArray>(std::move(out)) : std::nullopt;
    // libdeflate wants a whole stream; the length field decides instead. A stream that runs on
    // past L, or that stops (even without its final block) once L bytes are out, is zlib's to cut.
#endif
    return inflateWithZlib(stream, qsizetype(length));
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

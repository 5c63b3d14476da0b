#include "legal/RawDeflate.h"

#include <zlib.h>

#ifdef QUILLMAR_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <memory>

namespace RawDeflate {

namespace {

// zlib decides where libdeflate cannot: it streams, so it can stop at the declared length and
// look whether anything follows.
bool inflateWithZlib(QByteArrayView stream, char *out, qsizetype length)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    const std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&z, inflateEnd);
    qsizetype produced = 0;
    qsizetype consumed = 0;
    int status = Z_OK;
    // zlib counts in 32-bit units; loop so that any size fits.
    while (status == Z_OK && produced < length) {
        const auto inChunk = std::min<qsizetype>(stream.size() - consumed, 1 << 30);
        const auto outChunk = std::min<qsizetype>(length - produced, 1 << 30);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data() + consumed));
        z.avail_in = uInt(inChunk);
        z.next_out = reinterpret_cast<Bytef *>(out + produced);
        z.avail_out = uInt(outChunk);
        status = ::inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (status == Z_BUF_ERROR && inChunk == 0)
            break;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || produced != length)
        return false;
    if (status != Z_STREAM_END) {
        // A full buffer with the stream not at its end: one more byte means more than declared.
        unsigned char probe = 0;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data() + consumed));
        z.avail_in = uInt(std::min<qsizetype>(stream.size() - consumed, 1 << 30));
        z.next_out = &probe;
        z.avail_out = 1;
        ::inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0)
            return false;
    }
    return true;
}

} // namespace

bool inflateExactlyInto(QByteArrayView stream, char *out, qsizetype length)
{
    if (length < 0)
        return false;
#ifdef QUILLMAR_HAVE_LIBDEFLATE
    // One whole-buffer call; libdeflate is several times faster than zlib.
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        return false;
    size_t produced = 0;
    const auto result = libdeflate_deflate_decompress(decompressor.get(), stream.data(), size_t(stream.size()), out,
                                                      size_t(length), &produced);
    if (result == LIBDEFLATE_SUCCESS)
        return produced == size_t(length);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        return false;
    // libdeflate wants a whole stream: one that stops without its final block once the declared
    // bytes are out is zlib's to judge.
#endif
    return inflateWithZlib(stream, out, length);
}

std::optional<QByteArray> inflateExactly(QByteArrayView stream, qsizetype length)
{
    if (length < 0)
        return std::nullopt;
    QByteArray out(length, Qt::Uninitialized);
    if (!inflateExactlyInto(stream, out.data(), length))
        return std::nullopt;
    return out;
}

} // namespace RawDeflate

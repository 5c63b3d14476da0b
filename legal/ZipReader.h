#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Reads the one document out of a law portal download: the first entry of an in-memory ZIP
// archive whose name ends with a suffix. Stored and DEFLATE entries only.
namespace ZipReader {

class ZipError : public QuillmarError {
public:
    enum class Kind { unsupportedCompression, corrupt, notAZip };

    static ZipError unsupportedCompression(std::uint16_t method) { return ZipError(Kind::unsupportedCompression, method, {}); }
    static ZipError corrupt(QString detail) { return ZipError(Kind::corrupt, 0, std::move(detail)); }
    static ZipError notAZip() { return ZipError(Kind::notAZip, 0, {}); }

    Kind kind() const { return m_kind; }
    std::uint16_t method() const { return m_method; }
    const QString &detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    ZipError(Kind kind, std::uint16_t method, QString detail)
        : m_kind(kind), m_method(method), m_detail(std::move(detail))
    {
    }
    Kind m_kind;
    std::uint16_t m_method;
    QString m_detail;
};

// Largest entry we unpack: the largest law document is about 3 MB.
inline constexpr std::int64_t kMaxDocumentSize = 16 * 1024 * 1024;
// DEFLATE cannot compress better than about 1032:1; a declared size beyond that is a lie.
inline constexpr std::int64_t kMaxDeflateRatio = 1032;

// Throws ZipError.
QByteArray firstFile(const QByteArray &archive, const QString &suffix);

} // namespace ZipReader

#include "legal/ZipReader.h"

#include "legal/RawDeflate.h"

#include <optional>

namespace ZipReader {

QString ZipError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unsupportedCompression:
        return QStringLiteral("Unbekanntes Kompressionsverfahren im Archiv (%1).").arg(m_method);
    case Kind::corrupt:
        return QStringLiteral("Archiv beschädigt: ") + m_detail;
    case Kind::notAZip:
        return QStringLiteral("Die Antwort ist kein ZIP-Archiv.");
    }
    return {};
}

namespace {

constexpr std::int64_t kEndRecordSize = 22;
constexpr std::int64_t kMaxCommentSearch = 65'558;
constexpr std::int64_t kCentralHeaderSize = 46;
constexpr std::int64_t kLocalHeaderSize = 30;
// ZIP64 archives put this marker where a 32-bit size or offset would not fit.
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

std::uint32_t read32(const QByteArray &a, std::int64_t offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a.constData()) + offset;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t read16(const QByteArray &a, std::int64_t offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a.constData()) + offset;
    return std::uint16_t(p[0] | (p[1] << 8));
}

bool hasSignature(const QByteArray &a, std::int64_t offset, char third, char fourth)
{
    if (offset < 0 || offset + 4 > a.size())
        return false;
    const char *p = a.constData() + offset;
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

QByteArray extract(const QByteArray &archive, std::int64_t localOffset, std::uint16_t method,
                   std::int64_t compressedSize, std::int64_t uncompressedSize)
{
    const std::int64_t size = archive.size();
    if (size < localOffset + kLocalHeaderSize || !hasSignature(archive, localOffset, 3, 4))
        throw ZipError::corrupt(QStringLiteral("Lokaler Dateikopf nicht gefunden"));
    const std::int64_t nameLength = read16(archive, localOffset + 26);
    const std::int64_t extraLength = read16(archive, localOffset + 28);
    const std::int64_t start = localOffset + kLocalHeaderSize + nameLength + extraLength;
    if (start + compressedSize > size)
        throw ZipError::corrupt(QStringLiteral("Datei reicht über das Archivende hinaus"));
    // Checked before allocating: a hostile archive may declare any size it likes, and an honest
    // one of harmless ratio may still unpack to more than any law document.
    const auto plausible = [](std::int64_t size) { return size <= kMaxDocumentSize; };
    if (method == 0 && !plausible(compressedSize))
        throw ZipError::corrupt(QStringLiteral("Eintrag ist unplausibel groß"));
    const QByteArray data = archive.mid(qsizetype(start), qsizetype(compressedSize));
    switch (method) {
    case 0:
        return data;
    case 8: {
        if (uncompressedSize == 0)
            return {};
        if (!plausible(uncompressedSize) || uncompressedSize > compressedSize * kMaxDeflateRatio + 1024)
            throw ZipError::corrupt(QStringLiteral("Eintrag ist unplausibel groß"));
        if (auto out = RawDeflate::inflateExactly(data, qsizetype(uncompressedSize)))
            return *out;
        throw ZipError::corrupt(QStringLiteral("Entpacken fehlgeschlagen"));
    }
    default:
        throw ZipError::unsupportedCompression(method);
    }
}

} // namespace

QByteArray firstFile(const QByteArray &archive, const QString &suffix)
{
    const std::int64_t size = archive.size();
    // The archive's comment may hold the record's signature too: the record is the one whose comment
    // reaches exactly to the end; the nearest signature only where none does (bytes appended).
    std::int64_t endRecord = -1;
    std::int64_t nearest = -1;
    for (std::int64_t pos = size - kEndRecordSize, lowest = std::max<std::int64_t>(0, size - kMaxCommentSearch);
         pos >= lowest; --pos) {
        if (!hasSignature(archive, pos, 5, 6))
            continue;
        if (nearest < 0)
            nearest = pos;
        if (pos + kEndRecordSize + read16(archive, pos + 20) == size) {
            endRecord = pos;
            break;
        }
    }
    if (endRecord < 0)
        endRecord = nearest;
    if (endRecord < 0)
        throw ZipError::notAZip();

    const QString missing = QStringLiteral("Keine Datei mit der Endung ") + suffix + QStringLiteral(" im Archiv");
    const int count = read16(archive, endRecord + 10);
    const std::uint32_t directory = read32(archive, endRecord + 16);
    if (count == 0)
        throw ZipError::corrupt(missing);
    if (directory == kZip64Marker)
        throw ZipError::corrupt(QStringLiteral("ZIP64-Archive werden nicht unterstützt"));

    const QString wantedSuffix = suffix.toLower();
    std::int64_t pos = directory;
    for (int i = 0; i < count; ++i) {
        if (pos + kCentralHeaderSize > size || !hasSignature(archive, pos, 1, 2))
            throw ZipError::corrupt(QStringLiteral("Zentraleintrag nicht gefunden"));
        const std::uint16_t method = read16(archive, pos + 10);
        const std::uint32_t compressedSize = read32(archive, pos + 20);
        const std::uint32_t uncompressedSize = read32(archive, pos + 24);
        const std::int64_t nameLength = read16(archive, pos + 28);
        const std::int64_t extraLength = read16(archive, pos + 30);
        const std::int64_t commentLength = read16(archive, pos + 32);
        const std::uint32_t localOffset = read32(archive, pos + 42);
        if (pos + kCentralHeaderSize + nameLength > size)
            throw ZipError::corrupt(QStringLiteral("Dateiname reicht über das Archivende hinaus"));
        const QString name =
            QString::fromUtf8(archive.constData() + pos + kCentralHeaderSize, qsizetype(nameLength)).toLower();
        if (name.endsWith(wantedSuffix)) {
            if (compressedSize == kZip64Marker || uncompressedSize == kZip64Marker || localOffset == kZip64Marker)
                throw ZipError::corrupt(QStringLiteral("ZIP64-Einträge werden nicht unterstützt"));
            return extract(archive, localOffset, method, compressedSize, uncompressedSize);
        }
        pos += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    throw ZipError::corrupt(missing);
}

} // namespace ZipReader

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

#include <cstdint>

// Builds small ZIP archives in memory for tests: stored or DEFLATE entries, optional data
// descriptors, local data in any order, and fields that can be falsified afterwards.
class ZipBuilder {
public:
    struct Entry {
        QString name;
        QByteArray content;
        std::uint16_t method = 8;
        bool dataDescriptor = false;
        // Overrides for hostile archives; -1 keeps the true value.
        std::int64_t declaredUncompressed = -1;
        std::int64_t declaredCompressed = -1;
        // A DEFLATE stream that ends without its final block.
        bool withoutFinalBlock = false;
    };

    ZipBuilder &add(Entry entry)
    {
        m_entries << std::move(entry);
        return *this;
    }
    ZipBuilder &comment(QByteArray text)
    {
        m_comment = std::move(text);
        return *this;
    }
    // Writes the local data of the entries in reverse order (the central directory keeps the order).
    ZipBuilder &reverseLocalOrder()
    {
        m_reverse = true;
        return *this;
    }

    static QByteArray deflateRaw(const QByteArray &data, int flush = Z_FINISH)
    {
        z_stream s{};
        deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))), Qt::Uninitialized);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        s.avail_in = uInt(data.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        deflate(&s, flush);
        out.resize(qsizetype(s.total_out));
        deflateEnd(&s);
        return out;
    }

    QByteArray build() const
    {
        QByteArray archive;
        QList<std::uint32_t> offsets(m_entries.size());
        QList<QByteArray> payloads;
        for (const Entry &e : m_entries)
            payloads << (e.method == 8 ? deflateRaw(e.content, e.withoutFinalBlock ? Z_SYNC_FLUSH : Z_FINISH) : e.content);
        QList<qsizetype> order;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            order << (m_reverse ? m_entries.size() - 1 - i : i);
        for (qsizetype i : order) {
            const Entry &e = m_entries[i];
            const QByteArray name = e.name.toUtf8();
            offsets[i] = std::uint32_t(archive.size());
            archive += "PK\x03\x04";
            put16(archive, 20);
            put16(archive, e.dataDescriptor ? 0x08 : 0);
            put16(archive, e.method);
            put32(archive, 0); // time, date
            put32(archive, crc(e.content));
            put32(archive, e.dataDescriptor ? 0 : std::uint32_t(payloads[i].size()));
            put32(archive, e.dataDescriptor ? 0 : std::uint32_t(e.content.size()));
            put16(archive, std::uint16_t(name.size()));
            put16(archive, 0);
            archive += name;
            archive += payloads[i];
            if (e.dataDescriptor) {
                archive += "PK\x07\x08";
                put32(archive, crc(e.content));
                put32(archive, std::uint32_t(payloads[i].size()));
                put32(archive, std::uint32_t(e.content.size()));
            }
        }
        const std::uint32_t directory = std::uint32_t(archive.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry &e = m_entries[i];
            const QByteArray name = e.name.toUtf8();
            archive += "PK\x01\x02";
            put16(archive, 20);
            put16(archive, 20);
            put16(archive, e.dataDescriptor ? 0x08 : 0);
            put16(archive, e.method);
            put32(archive, 0);
            put32(archive, crc(e.content));
            put32(archive, std::uint32_t(e.declaredCompressed >= 0 ? e.declaredCompressed : payloads[i].size()));
            put32(archive, std::uint32_t(e.declaredUncompressed >= 0 ? e.declaredUncompressed : e.content.size()));
            put16(archive, std::uint16_t(name.size()));
            put16(archive, 0);
            put16(archive, 0);
            put16(archive, 0);
            put16(archive, 0);
            put32(archive, 0);
            put32(archive, offsets[i]);
            archive += name;
        }
        const std::uint32_t directorySize = std::uint32_t(archive.size()) - directory;
        archive += "PK\x05\x06";
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, std::uint16_t(m_entries.size()));
        put16(archive, std::uint16_t(m_entries.size()));
        put32(archive, directorySize);
        put32(archive, directory);
        put16(archive, std::uint16_t(m_comment.size()));
        archive += m_comment;
        return archive;
    }

    // Offset of the end-of-central-directory record in an archive without a comment.
    static qsizetype endRecordOffset(const QByteArray &archive) { return archive.lastIndexOf("PK\x05\x06"); }

    static void put16(QByteArray &a, std::uint16_t v)
    {
        a += char(v & 0xFF);
        a += char(v >> 8);
    }
    static void put32(QByteArray &a, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            a += char((v >> (8 * i)) & 0xFF);
    }
    static void set32(QByteArray &a, qsizetype at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            a[at + i] = char((v >> (8 * i)) & 0xFF);
    }

private:
    static std::uint32_t crc(const QByteArray &data)
    {
        return std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    }

    QList<Entry> m_entries;
    QByteArray m_comment;
    bool m_reverse = false;
};

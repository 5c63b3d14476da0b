#include "legal/LegalManifest.h"

#include "legal/LegalCorpusStore.h"
#include "legal/LegalJson.h"

#include <QFile>

using LegalJson::Reader;

namespace {

LegalManifestEntry readEntry(Reader &reader)
{
    enum : unsigned {
        Abbr = 1, Slug = 2, Source = 4, Tier = 8, Ranges = 16, Builddate = 32, Stand = 64, LastModified = 128,
        SectionCount = 256, Sha256 = 512, All = 1023
    };
    LegalManifestEntry entry;
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "abbr") {
            entry.abbr = reader.readString();
            seen |= Abbr;
        } else if (key == "slug") {
            entry.slug = reader.readString();
            seen |= Slug;
        } else if (key == "source") {
            entry.source = reader.readString();
            seen |= Source;
        } else if (key == "tier") {
            entry.tier = reader.readInteger();
            seen |= Tier;
        } else if (key == "priorityRanges") {
            entry.priorityRanges.clear();
            reader.readArray([&] {
                QList<qint64> pair;
                reader.readArray([&] { pair.append(reader.readInteger()); });
                entry.priorityRanges.append(pair);
            });
            seen |= Ranges;
        } else if (key == "builddate") {
            entry.builddate = reader.readString();
            seen |= Builddate;
        } else if (key == "stand") {
            entry.stand = reader.readString();
            seen |= Stand;
        } else if (key == "lastModified") {
            entry.lastModified = reader.readString();
            seen |= LastModified;
        } else if (key == "sectionCount") {
            entry.sectionCount = reader.readInteger();
            seen |= SectionCount;
        } else if (key == "sha256") {
            entry.sha256 = reader.readString();
            seen |= Sha256;
        } else {
            reader.skipValue();
        }
    });
    if (seen != All)
        reader.fail(QStringLiteral("Manifesteintrag ohne alle Pflichtschlüssel"));
    return entry;
}

void writeEntry(QByteArray &out, const LegalManifestEntry &entry)
{
    using namespace LegalJson;
    const auto text = [&out](const char *key, const QString &value, bool last = false) {
        appendKey(out, key);
        appendString(out, value);
        if (!last)
            out.append(',');
    };
    out.append('{');
    text("abbr", entry.abbr);
    text("slug", entry.slug);
    text("source", entry.source);
    appendKey(out, "tier");
    appendInteger(out, entry.tier);
    out.append(',');
    appendKey(out, "priorityRanges");
    out.append('[');
    for (qsizetype i = 0; i < entry.priorityRanges.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('[');
        const QList<qint64> &pair = entry.priorityRanges[i];
        for (qsizetype j = 0; j < pair.size(); ++j) {
            if (j > 0)
                out.append(',');
            appendInteger(out, pair[j]);
        }
        out.append(']');
    }
    out.append("],");
    text("builddate", entry.builddate);
    text("stand", entry.stand);
    text("lastModified", entry.lastModified);
    appendKey(out, "sectionCount");
    appendInteger(out, entry.sectionCount);
    out.append(',');
    text("sha256", entry.sha256, true);
    out.append('}');
}

} // namespace

QString LegalManifest::builtInManifestPath()
{
    return QStringLiteral(":/legal/LegalManifest.json");
}

std::optional<LegalManifest> LegalManifest::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    try {
        return decode(bytes);
    } catch (const QuillmarError &) {
        return std::nullopt;
    }
}

std::optional<LegalManifest> LegalManifest::current()
{
    if (auto updated = read(LegalCorpusStore::updatedManifestPath()))
        return updated;
    return bundled();
}

std::optional<LegalManifest> LegalManifest::bundled()
{
    return read(builtInManifestPath());
}

LegalManifest LegalManifest::decode(QByteArrayView json)
{
    enum : unsigned { Generated = 1, Laws = 2, All = 3 };
    Reader reader(json);
    LegalManifest manifest;
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "generated") {
            manifest.generated = reader.readString();
            seen |= Generated;
        } else if (key == "laws") {
            manifest.laws.clear();
            reader.readArray([&] { manifest.laws.append(readEntry(reader)); });
            seen |= Laws;
        } else {
            reader.skipValue();
        }
    });
    if (seen != All)
        reader.fail(QStringLiteral("Manifest ohne alle Pflichtschlüssel"));
    reader.finish();
    return manifest;
}

QByteArray LegalManifest::encode() const
{
    using namespace LegalJson;
    QByteArray out;
    out.append('{');
    appendKey(out, "generated");
    appendString(out, generated);
    out.append(",");
    appendKey(out, "laws");
    out.append('[');
    for (qsizetype i = 0; i < laws.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeEntry(out, laws[i]);
    }
    out.append("]}");
    return out;
}

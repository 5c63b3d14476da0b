#include "legal/LegalCorpusFile.h"

#include "legal/LegalCorpusReading.h"
#include "legal/LegalJson.h"

#include <optional>

using LegalJson::Reader;

namespace {

LegalSection readSection(Reader &reader)
{
    enum : unsigned { Id = 1, Number = 2, Suffix = 4, Label = 8, Title = 16, Path = 32, Text = 64, Priority = 128, All = 255 };
    LegalSection section;
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "id") {
            section.id = reader.readString();
            seen |= Id;
        } else if (key == "number") {
            section.number = reader.readInteger();
            seen |= Number;
        } else if (key == "suffix") {
            section.suffix = reader.readString();
            seen |= Suffix;
        } else if (key == "label") {
            section.label = reader.readString();
            seen |= Label;
        } else if (key == "title") {
            section.title = reader.readString();
            seen |= Title;
        } else if (key == "path") {
            section.path = reader.readString();
            seen |= Path;
        } else if (key == "text") {
            section.text = reader.readString();
            seen |= Text;
        } else if (key == "priority") {
            section.priority = reader.readBool();
            seen |= Priority;
        } else {
            reader.skipValue();
        }
    });
    if (seen != All)
        reader.fail(QStringLiteral("Paragraph ohne alle Pflichtschlüssel"));
    return section;
}

LegalLaw readLaw(Reader &reader)
{
    LegalLaw law;
    LegalCorpusReading::readLaw(reader, law, [&] { law.sections.append(readSection(reader)); });
    return law;
}

void writeSection(QByteArray &out, const LegalSection &section)
{
    using namespace LegalJson;
    out.append('{');
    appendKey(out, "id");
    appendString(out, section.id);
    out.append(',');
    appendKey(out, "number");
    appendInteger(out, section.number);
    out.append(',');
    appendKey(out, "suffix");
    appendString(out, section.suffix);
    out.append(',');
    appendKey(out, "label");
    appendString(out, section.label);
    out.append(',');
    appendKey(out, "title");
    appendString(out, section.title);
    out.append(',');
    appendKey(out, "path");
    appendString(out, section.path);
    out.append(',');
    appendKey(out, "text");
    appendString(out, section.text);
    out.append(',');
    appendKey(out, "priority");
    appendBool(out, section.priority);
    out.append('}');
}

void writeLaw(QByteArray &out, const LegalLaw &law)
{
    using namespace LegalJson;
    out.append('{');
    appendKey(out, "abbr");
    appendString(out, law.abbr);
    out.append(',');
    appendKey(out, "name");
    appendString(out, law.name);
    out.append(',');
    appendKey(out, "tier");
    appendInteger(out, law.tier);
    out.append(',');
    appendKey(out, "slug");
    appendString(out, law.slug);
    out.append(',');
    appendKey(out, "stand");
    appendString(out, law.stand);
    out.append(',');
    appendKey(out, "builddate");
    appendString(out, law.builddate);
    out.append(',');
    appendKey(out, "source");
    appendString(out, law.source);
    out.append(',');
    appendKey(out, "sections");
    out.append('[');
    for (qsizetype i = 0; i < law.sections.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeSection(out, law.sections[i]);
    }
    out.append("]}");
}

} // namespace

namespace {

// The laws are most of the document and independent of each other, so they are read on the
// thread pool; whatever the outline does not take goes to the reading in order, which also gives
// the same message for a broken document.
std::optional<LegalCorpusFile> decodeLawsInParallel(QByteArrayView json)
{
    std::optional<LegalCorpusReading::Outline> outline = LegalCorpusReading::outline(json);
    if (!outline)
        return std::nullopt;
    QList<LegalLaw> laws(outline->laws.size());
    if (!LegalCorpusReading::readLawsInParallel(outline->laws, [&](qsizetype i, Reader &reader) { laws[i] = readLaw(reader); }))
        return std::nullopt;
    return LegalCorpusFile{std::move(outline->generated), std::move(laws)};
}

} // namespace

LegalCorpusFile LegalCorpusFile::decode(QByteArrayView json)
{
    if (std::optional<LegalCorpusFile> file = decodeLawsInParallel(json))
        return std::move(*file);

    enum : unsigned { Generated = 1, Laws = 2, All = 3 };
    Reader reader(json);
    LegalCorpusFile file;
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "generated") {
            file.generated = reader.readString();
            seen |= Generated;
        } else if (key == "laws") {
            file.laws.clear();
            reader.readArray([&] { file.laws.append(readLaw(reader)); });
            seen |= Laws;
        } else {
            reader.skipValue();
        }
    });
    if (seen != All)
        reader.fail(QStringLiteral("Dokument ohne alle Pflichtschlüssel"));
    reader.finish();
    return file;
}

QByteArray LegalCorpusFile::encode() const
{
    using namespace LegalJson;
    qsizetype estimate = 64;
    for (const LegalLaw &law : laws) {
        for (const LegalSection &section : law.sections)
            estimate += 160 + section.text.size() + section.title.size() + section.path.size();
    }
    QByteArray out;
    out.reserve(estimate + estimate / 4);
    out.append(LegalCorpusReading::opening(generated));
    for (qsizetype i = 0; i < laws.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeLaw(out, laws[i]);
    }
    out.append("]}");
    return out;
}

QList<QByteArray> LegalCorpusFile::encodeParts() const
{
    using namespace LegalJson;
    QList<QByteArray> parts;
    parts.append(LegalCorpusReading::opening(generated));
    for (qsizetype i = 0; i < laws.size(); ++i) {
        QByteArray law;
        if (i > 0)
            law.append(',');
        writeLaw(law, laws[i]);
        parts.append(law);
    }
    parts.append(QByteArrayLiteral("]}"));
    return parts;
}

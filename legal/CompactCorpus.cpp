#include "legal/CompactCorpus.h"

#include "legal/LegalCorpusReading.h"
#include "legal/LegalJson.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>

using LegalJson::Reader;

namespace {

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Appends strings to one malloc'd buffer that is cut to its used size at the end. Offsets, not
// pointers, name the strings, so growing may move the buffer.
class PoolWriter {
public:
    explicit PoolWriter(size_t capacity) : m_capacity(std::max<size_t>(capacity, 1))
    {
        m_data = static_cast<char *>(std::malloc(m_capacity));
        if (!m_data)
            throw std::bad_alloc();
    }
    ~PoolWriter() { std::free(m_data); }
    PoolWriter(const PoolWriter &) = delete;
    PoolWriter &operator=(const PoolWriter &) = delete;

    CompactCorpus::Text add(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return {};
        const auto size = size_t(bytes.size());
        if (m_size + size > m_capacity)
            grow(m_size + size);
        std::memcpy(m_data + m_size, bytes.data(), size);
        const CompactCorpus::Text text{quint32(m_size), quint32(size)};
        m_size += size;
        return text;
    }

    // For the outline paths, which repeat from section to section.
    CompactCorpus::Text addShared(QByteArrayView bytes)
    {
        const std::string_view key(bytes.data(), size_t(bytes.size()));
        if (const auto found = m_shared.find(key); found != m_shared.end())
            return found->second;
        const CompactCorpus::Text text = add(bytes);
        m_shared.emplace(std::string(key), text);
        return text;
    }

    std::unique_ptr<char, decltype(&std::free)> release()
    {
        // Shrinking in place; a failed shrink leaves the larger block, which is as good.
        if (void *smaller = std::realloc(m_data, std::max<size_t>(m_size, 1)))
            m_data = static_cast<char *>(smaller);
        std::unique_ptr<char, decltype(&std::free)> pool(m_data, &std::free);
        m_data = nullptr;
        m_shared.clear();
        return pool;
    }

private:
    void grow(size_t needed)
    {
        const size_t capacity = std::max(needed, m_capacity * 2);
        void *larger = std::realloc(m_data, capacity);
        if (!larger)
            throw std::bad_alloc();
        m_data = static_cast<char *>(larger);
        m_capacity = capacity;
    }

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    std::unordered_map<std::string, CompactCorpus::Text, TransparentHash, std::equal_to<>> m_shared;
};

CompactCorpus::Section readSection(Reader &reader, PoolWriter &pool)
{
    enum : unsigned { Id = 1, Number = 2, Suffix = 4, Label = 8, Title = 16, Path = 32, Text = 64, Priority = 128, All = 255 };
    CompactCorpus::Section section;
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "id") {
            section.id = pool.add(reader.readUtf8String());
            seen |= Id;
        } else if (key == "number") {
            section.number = reader.readInteger();
            seen |= Number;
        } else if (key == "suffix") {
            section.suffix = pool.add(reader.readUtf8String());
            seen |= Suffix;
        } else if (key == "label") {
            section.label = pool.add(reader.readUtf8String());
            seen |= Label;
        } else if (key == "title") {
            section.title = pool.add(reader.readUtf8String());
            seen |= Title;
        } else if (key == "path") {
            section.path = pool.addShared(reader.readUtf8String());
            seen |= Path;
        } else if (key == "text") {
            section.text = pool.add(reader.readUtf8String());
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

// A string's unescaped UTF-8 is never longer than its JSON form, so the law's own bytes are room
// enough for its pool.
CompactCorpus::Law readLaw(Reader &reader, size_t poolCapacity)
{
    CompactCorpus::Law law;
    PoolWriter pool(poolCapacity);
    LegalCorpusReading::readLaw(reader, law, [&] { law.sections.push_back(readSection(reader, pool)); });
    law.sections.shrink_to_fit();
    law.pool = pool.release();
    return law;
}

void sortIds(CompactCorpus::Law &law)
{
    law.upperAbbr = law.abbr.toUpper();
    law.byId.resize(law.sections.size());
    std::iota(law.byId.begin(), law.byId.end(), quint32(0));
    std::stable_sort(law.byId.begin(), law.byId.end(), [&law](quint32 a, quint32 b) {
        return law.bytes(law.sections[a].id) < law.bytes(law.sections[b].id);
    });
}

} // namespace

QString CompactCorpus::Law::string(Text text) const
{
    const std::string_view utf8 = bytes(text);
    // QString::fromUtf8 drops a leading byte order mark; the document reader keeps it as text.
    if (utf8.starts_with("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + QString::fromUtf8(utf8.data() + 3, qsizetype(utf8.size() - 3));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

CompactCorpus CompactCorpus::decode(QByteArrayView json, const QList<qsizetype> &partEnds)
{
    // The laws are most of the document and independent of each other: the writer's cuts or one
    // pass over the structure find each law's bytes, and the laws are then read on the thread
    // pool. Whatever this path does not expect (a broken document, "laws" twice) goes to the
    // document reader, which decides and gives its own message.
    std::optional<LegalCorpusReading::Outline> outline = LegalCorpusReading::outlineFromParts(json, partEnds);
    if (!outline)
        outline = LegalCorpusReading::outline(json);
    if (outline) {
        CompactCorpus corpus(std::move(outline->generated));
        corpus.m_laws.resize(size_t(outline->laws.size()));
        const bool read = LegalCorpusReading::readLawsInParallel(outline->laws, [&](qsizetype i, Reader &reader) {
            Law law = readLaw(reader, size_t(outline->laws[i].size()));
            sortIds(law);
            corpus.m_laws[size_t(i)] = std::move(law);
        });
        if (read) {
            corpus.indexLaws();
            return corpus;
        }
    }
    const LegalCorpusFile file = LegalCorpusFile::decode(json);
    return fromLaws(file.laws, file.generated);
}

CompactCorpus CompactCorpus::fromLaws(const QList<LegalLaw> &laws, QString generated)
{
    CompactCorpus corpus(std::move(generated));
    corpus.m_laws.reserve(size_t(laws.size()));
    for (const LegalLaw &source : laws) {
        Law law;
        law.abbr = source.abbr;
        law.name = source.name;
        law.tier = source.tier;
        law.slug = source.slug;
        law.stand = source.stand;
        law.builddate = source.builddate;
        law.source = source.source;
        size_t capacity = 0;
        for (const LegalSection &section : source.sections)
            capacity += size_t(section.id.size() + section.suffix.size() + section.label.size()
                               + section.title.size() + section.text.size());
        PoolWriter pool(capacity);
        law.sections.reserve(size_t(source.sections.size()));
        for (const LegalSection &from : source.sections) {
            Section section;
            section.number = from.number;
            section.id = pool.add(from.id.toUtf8());
            section.suffix = pool.add(from.suffix.toUtf8());
            section.label = pool.add(from.label.toUtf8());
            section.title = pool.add(from.title.toUtf8());
            section.path = pool.addShared(from.path.toUtf8());
            section.text = pool.add(from.text.toUtf8());
            section.priority = from.priority;
            law.sections.push_back(section);
        }
        law.pool = pool.release();
        sortIds(law);
        corpus.m_laws.push_back(std::move(law));
    }
    corpus.indexLaws();
    return corpus;
}

void CompactCorpus::indexLaws()
{
    m_lawByUpperAbbr.clear();
    for (size_t i = 0; i < m_laws.size(); ++i)
        m_lawByUpperAbbr.insert(m_laws[i].upperAbbr, i);
}

qsizetype CompactCorpus::sectionCount() const
{
    qsizetype count = 0;
    for (const Law &law : m_laws)
        count += qsizetype(law.sections.size());
    return count;
}

std::optional<size_t> CompactCorpus::lawNamed(const QString &abbr) const
{
    const auto found = m_lawByUpperAbbr.constFind(abbr.toUpper());
    if (found == m_lawByUpperAbbr.cend())
        return std::nullopt;
    return *found;
}

std::optional<size_t> CompactCorpus::find(size_t lawIndex, QStringView id) const
{
    // A lone surrogate has no UTF-8 form, and no stored id holds one.
    if (!id.isValidUtf16())
        return std::nullopt;
    const Law &law = m_laws[lawIndex];
    const QByteArray key = id.toUtf8();
    const std::string_view wanted(key.constData(), size_t(key.size()));
    const auto after = std::upper_bound(law.byId.begin(), law.byId.end(), wanted, [&law](std::string_view key, quint32 index) {
        return key < law.bytes(law.sections[index].id);
    });
    if (after == law.byId.begin() || law.bytes(law.sections[*(after - 1)].id) != wanted)
        return std::nullopt;
    return *(after - 1);
}

LegalSection CompactCorpus::section(size_t lawIndex, size_t index) const
{
    const Law &law = m_laws[lawIndex];
    const Section &record = law.sections[index];
    return LegalSection{law.string(record.id),    record.number,           law.string(record.suffix),
                        law.string(record.label), law.string(record.title), law.string(record.path),
                        law.string(record.text),  record.priority};
}

LegalLaw CompactCorpus::law(size_t index) const
{
    const Law &from = m_laws[index];
    LegalLaw law{from.abbr, from.name, from.tier, from.slug, from.stand, from.builddate, from.source, {}};
    law.sections.reserve(qsizetype(from.sections.size()));
    for (size_t i = 0; i < from.sections.size(); ++i)
        law.sections.append(section(index, i));
    return law;
}

QList<LegalLaw> CompactCorpus::materialise() const
{
    QList<LegalLaw> laws;
    laws.reserve(qsizetype(m_laws.size()));
    for (size_t i = 0; i < m_laws.size(); ++i)
        laws.append(law(i));
    return laws;
}

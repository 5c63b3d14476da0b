#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalJson.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace LegalFixtures;

namespace {

QByteArray lengthField(quint64 length)
{
    QByteArray field(8, '\0');
    qToLittleEndian<quint64>(length, field.data());
    return field;
}

// A raw DEFLATE stream made by zlib, independent of the writer under test. Z_SYNC_FLUSH in place
// of Z_FINISH leaves the stream without its final block.
QByteArray zlibRawDeflate(const QByteArray &data, int flush = Z_FINISH)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray zlibRawInflate(const QByteArray &stream, qsizetype size)
{
    QByteArray out(size, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return status == Z_STREAM_END ? out.left(qsizetype(z.total_out)) : QByteArray();
}

const QByteArray kDocument = QByteArray(R"({"generated":"x","laws":[]})").repeated(1) + QByteArray(2000, ' ');

} // namespace

TEST(LegalCorpusFormat, InflateAcceptsOnlyAWholeStreamOfTheDeclaredLength)
{
    const QByteArray stream = zlibRawDeflate(kDocument);
    const QByteArray unfinished = zlibRawDeflate(kDocument, Z_SYNC_FLUSH);
    const quint64 size = quint64(kDocument.size());
    QByteArray corrupt = stream;
    corrupt[0] = char(0xFF); // block type 3 does not exist
    struct Case {
        const char *what;
        QByteArray file;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), std::nullopt},
        {"exactly 8 bytes", lengthField(size), std::nullopt},
        {"length 0 over a stream", lengthField(0) + stream, std::nullopt},
        {"length over the limit, no decoding tried", lengthField(LegalCorpusFormat::kMaxDocumentLength + 1) + stream,
         std::nullopt},
        {"largest 64-bit length", lengthField(~quint64(0)) + stream, std::nullopt},
        {"exact length", lengthField(size) + stream, kDocument},
        {"declared longer than the stream", lengthField(size + 1) + stream, std::nullopt},
        {"stream longer than declared", lengthField(size - 100) + stream, std::nullopt},
        {"no final block, longer than declared", lengthField(size - 100) + unfinished, std::nullopt},
        {"corrupt stream", lengthField(size) + corrupt, std::nullopt},
        {"stream that ends early", lengthField(size) + stream.left(stream.size() / 2), std::nullopt},
        // The length field decides, whichever DEFLATE library the build links.
        {"no final block, exact length", lengthField(size) + unfinished, kDocument},
        {"no final block, declared longer", lengthField(size + 1) + unfinished, std::nullopt},
        {"a zlib header is not raw DEFLATE", lengthField(size) + qCompress(kDocument).mid(4), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LegalCorpus::inflate(c.file), c.expected);
    }
}

// A small file can declare, and even hold, far more than any corpus compresses to; it is refused
// before anything of that size is made.
TEST(LegalCorpusFormat, InflateRefusesALengthNoCorpusCompressesTo)
{
    const qsizetype floor = LegalCorpusFormat::kAlwaysPlausibleLength;
    const QByteArray blanks(8 * floor, ' ');
    const QByteArray bomb = zlibRawDeflate(blanks);
    QByteArray noise(204 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    const QByteArray small(floor, ' ');
    const QByteArray plausible = zlibRawDeflate(small);
    struct Case {
        const char *what;
        QByteArray file;
        bool accepted;
    };
    const Case cases[] = {
        {"a whole stream of blanks, a thousand times its size", lengthField(quint64(blanks.size())) + bomb, false},
        {"damaged, declaring 421 MB", lengthField(421'000'000) + noise, false},
        {"damaged, declaring 16 times its size and one byte",
         lengthField(quint64(noise.size()) * LegalCorpusFormat::kMaxInflateRatio + 1) + noise, false},
        {"a small document compresses as it likes", lengthField(quint64(small.size())) + plausible, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LegalCorpus::inflate(c.file).has_value(), c.accepted);
    }
}

// The file of parts: the document is its parts one after the other, each part's stream refused by
// the rules of one stream, and the table of parts must describe the file exactly.
TEST(LegalCorpusFormat, AFileOfPartsGivesItsPartsOneAfterTheOther)
{
    const QList<QByteArray> parts = {QByteArray(R"({"generated":"x","laws":[)"), QByteArray(3000, 'a'),
                                     QByteArray(",") + QByteArray(500, 'b'), QByteArray("]}")};
    const QByteArray file = LegalCorpusFormat::deflateParts(parts).value();
    ASSERT_TRUE(file.startsWith(LegalCorpusFormat::kPartsMagic));
    const std::optional<LegalCorpusFormat::Inflated> inflated = LegalCorpusFormat::inflateWithParts(file);
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(inflated->json, parts.join());
    EXPECT_EQ(inflated->partEnds, (QList<qsizetype>{parts[0].size(), parts[0].size() + 3000,
                                                    parts[0].size() + 3501, parts.join().size()}));
    EXPECT_EQ(LegalCorpus::inflate(file), parts.join());
    // A file of one stream gives no cuts.
    const QByteArray single = LegalCorpusFormat::deflate(parts.join()).value();
    EXPECT_EQ(LegalCorpusFormat::inflateWithParts(single)->partEnds, QList<qsizetype>());
    EXPECT_FALSE(LegalCorpusFormat::deflateParts({}));
    EXPECT_FALSE(LegalCorpusFormat::deflateParts({QByteArray("a"), QByteArray()}));

    // The header: magic, count, then (length, stream length) per part.
    constexpr qsizetype table = 12;
    const auto withPair = [&](int part, int field, quint64 value) {
        QByteArray changed = file;
        qToLittleEndian<quint64>(value, changed.data() + table + part * 16 + field * 8);
        return changed;
    };
    const auto withCount = [&](quint32 count) {
        QByteArray changed = file;
        qToLittleEndian<quint32>(count, changed.data() + 8);
        return changed;
    };
    const quint64 firstStream = qFromLittleEndian<quint64>(file.constData() + table + 8);
    QByteArray corrupt = file;
    corrupt[table + 4 * 16] = char(0xFF); // the first stream's first block: type 3 does not exist
    const struct {
        const char *what;
        QByteArray file;
    } refused[] = {
        {"no parts", withCount(0)},
        {"more parts than the table holds", withCount(5)},
        {"a count beyond any corpus", withCount(LegalCorpusFormat::kMaxParts + 1)},
        {"a part of no bytes", withPair(1, 0, 0)},
        {"a part declared longer than its stream", withPair(1, 0, 3001)},
        {"a part declared shorter than its stream", withPair(1, 0, 2999)},
        {"a stream running past the file", withPair(3, 1, 1000)},
        {"a stream shorter than the table says", withPair(0, 1, firstStream - 1)},
        {"a part of 421 MB", withPair(2, 0, 421'000'000)},
        {"bytes after the last stream", file + "x"},
        {"cut in the table", file.left(table + 20)},
        {"only the magic", QByteArray(LegalCorpusFormat::kPartsMagic)},
        {"a corrupt stream", corrupt},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LegalCorpusFormat::inflateWithParts(c.file).has_value());
        EXPECT_FALSE(LegalCorpus::inflate(c.file).has_value());
    }
}

TEST(LegalCorpusFormat, DeflateWritesTheLengthAndARawStreamAnyInflaterReads)
{
    const QByteArray json = LegalCorpusFile{QStringLiteral("stamp"),
                                            {law(QStringLiteral("BGB"), {section(QStringLiteral("1814"))})}}
                                .encode();
    const std::optional<QByteArray> file = LegalCorpusFormat::deflate(json);
    ASSERT_TRUE(file);
    EXPECT_EQ(qFromLittleEndian<quint64>(file->constData()), quint64(json.size()));
    EXPECT_EQ(zlibRawInflate(file->mid(8), json.size()), json);
    EXPECT_EQ(LegalCorpus::inflate(*file), json);

    EXPECT_FALSE(LegalCorpusFormat::deflate(QByteArray()));
}

TEST(LegalCorpusFile, RoundTripsEveryFieldAndWritesCompactJson)
{
    LegalSection odd = section(QStringLiteral("1906a"), QStringLiteral("Titel „mit“ Zeichen"),
                               QStringLiteral("Zeile \"eins\"\n\nZeile\tzwei \\ ende \u0001 😀"));
    odd.path = QStringLiteral("Buch 4 – Familienrecht / Abschnitt 3");
    odd.priority = true;
    odd.number = -5;
    LegalLaw empty = law(QStringLiteral("SGB XII"), {});
    empty.tier = 9007199254740993; // beyond a double's exact range
    const LegalCorpusFile corpus{QStringLiteral("2025-03-31T07:39:24Z"),
                                 {law(QStringLiteral("FamFG"), {odd, section(QStringLiteral("1"))}), empty}};
    const QByteArray json = corpus.encode();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    EXPECT_TRUE(json.startsWith(R"({"generated":"2025-03-31T07:39:24Z","laws":[{"abbr":"FamFG","name":)"));
    EXPECT_EQ(LegalCorpusFile::decode(json), corpus);
}

TEST(LegalCorpusFile, DecodingIsStrictAboutKeysAndTypesButIgnoresUnknownKeys)
{
    const QByteArray sectionJson =
        R"({"id":"1","number":1,"suffix":"","label":"§ 1","title":"T","path":"","text":"x","priority":false})";
    const auto document = [](const QByteArray &lawJson) {
        return QByteArray(R"({"generated":"g","laws":[)") + lawJson + "]}";
    };
    const auto lawWith = [](const QByteArray &sections) {
        return QByteArray(R"({"abbr":"BGB","name":"n","tier":1,"slug":"bgb","stand":"s","builddate":"","source":"u","sections":[)")
            + sections + "]}";
    };
    QByteArray withoutPriority = sectionJson;
    withoutPriority.replace(R"(,"priority":false)", "");
    QByteArray withoutTier = lawWith(sectionJson);
    withoutTier.replace(R"("tier":1,)", "");
    QByteArray numberAsText = sectionJson;
    numberAsText.replace(R"("number":1)", R"("number":"1")");
    QByteArray priorityAsInteger = sectionJson;
    priorityAsInteger.replace(R"("priority":false)", R"("priority":0)");
    QByteArray nullTitle = sectionJson;
    nullTitle.replace(R"("title":"T")", R"("title":null)");
    QByteArray fractionalNumber = sectionJson;
    fractionalNumber.replace(R"("number":1)", R"("number":1.5)");
    QByteArray integralDouble = sectionJson;
    integralDouble.replace(R"("number":1)", R"("number":1.0e3)");
    QByteArray escapedKey = sectionJson;
    escapedKey.replace(R"("id")", R"("\u0069d")");
    QByteArray extraKeys = lawWith(sectionJson);
    extraKeys.replace(R"("tier":1,)", R"("tier":1,"extra":{"a":[1,2.5,null,true,"x"]},)");

    struct Case {
        const char *what;
        QByteArray json;
        bool decodes;
    };
    const Case cases[] = {
        {"valid", document(lawWith(sectionJson)), true},
        {"no laws", R"({"generated":"g","laws":[]})", true},
        {"section without priority", document(lawWith(withoutPriority)), false},
        {"law without tier", document(withoutTier), false},
        {"document without generated", R"({"laws":[]})", false},
        {"number as a string", document(lawWith(numberAsText)), false},
        {"priority as 0", document(lawWith(priorityAsInteger)), false},
        {"null for a string", document(lawWith(nullTitle)), false},
        {"fractional integer", document(lawWith(fractionalNumber)), false},
        {"integral number with exponent", document(lawWith(integralDouble)), true},
        {"escaped key", document(lawWith(escapedKey)), true},
        {"unknown keys at every level", R"({"x":1,"generated":"g","laws":[)" + extraKeys + "]}", true},
        {"laws not an array", R"({"generated":"g","laws":{}})", false},
        {"trailing garbage", R"({"generated":"g","laws":[]} x)", false},
        {"trailing comma", R"({"generated":"g","laws":[],})", false},
        {"cut document", document(lawWith(sectionJson)).chopped(3), false},
        {"invalid UTF-8 in a text", QByteArray(R"({"generated":")") + "\xC3\x28" + R"(","laws":[]})", false},
        {"control character in a text", QByteArray(R"({"generated":"a)") + '\x01' + R"(","laws":[]})", false},
        {"control character deep in a long text",
         QByteArray(R"({"generated":"Ein langer Text über Betreuung)") + '\x1F' + R"( und mehr","laws":[]})", false},
        {"long text without its closing quote", R"({"generated":"Ein langer Text über Betreuung ohne Ende)", false},
        {"lone surrogate escape", R"({"generated":"\ud800","laws":[]})", false},
        {"not JSON", "<xml/>", false},
        {"top level array", "[]", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool decoded = true;
        try {
            LegalCorpusFile::decode(c.json);
        } catch (const LegalJson::DecodeError &error) {
            decoded = false;
            EXPECT_FALSE(error.errorDescription().isEmpty());
        }
        EXPECT_EQ(decoded, c.decodes);
    }
    const LegalCorpusFile escaped = LegalCorpusFile::decode(document(lawWith(escapedKey)));
    EXPECT_EQ(escaped.laws[0].sections[0].id, QStringLiteral("1"));
    EXPECT_EQ(LegalCorpusFile::decode(document(lawWith(integralDouble))).laws[0].sections[0].number, 1000);
}

TEST(LegalRecords, CitationHitIdentityAndEquality)
{
    LegalSection s = section(QStringLiteral("1814"));
    EXPECT_EQ(s.citation(QStringLiteral("BGB")), QStringLiteral("§ 1814 BGB"));
    s.label.clear();
    EXPECT_EQ(s.citation(QStringLiteral("BGB")), QStringLiteral(" BGB"));

    const LegalHit hit{QStringLiteral("FamFG"), section(QStringLiteral("1906a"))};
    EXPECT_EQ(hit.id(), QStringLiteral("FamFG-1906a"));
    LegalHit other = hit;
    other.section.title = QStringLiteral("anders");
    EXPECT_EQ(other.id(), hit.id());
    EXPECT_NE(other, hit);
    EXPECT_NE(qHash(other), qHash(hit));
    EXPECT_EQ(qHash(LegalHit(hit)), qHash(hit));
}

TEST(LegalRecords, BuildDateReadsBerlinTime)
{
    struct Case {
        const char *stamp;
        std::optional<QDateTime> utc;
    };
    const Case cases[] = {
        {"20240131235959", QDateTime(QDate(2024, 1, 31), QTime(22, 59, 59), Qt::UTC)},
        {"20240701120000", QDateTime(QDate(2024, 7, 1), QTime(10, 0, 0), Qt::UTC)},
        {"2024013123595", std::nullopt},
        {"", std::nullopt},
        {"202401312359590", std::nullopt},
        {"2024-01-31 2359", std::nullopt},
        {"20241331235959", std::nullopt},
        {"20240131256000", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stamp);
        LegalLaw l;
        l.builddate = QString::fromLatin1(c.stamp);
        const std::optional<QDateTime> date = l.buildDate();
        ASSERT_EQ(date.has_value(), c.utc.has_value());
        if (date) {
            EXPECT_EQ(date->toUTC(), *c.utc);
        }
    }
}

#include "legal/CompactCorpus.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusReading.h"
#include "legal/LegalJson.h"
#include "legal/SearchIndex.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

using namespace LegalFixtures;

namespace {

struct Outcome {
    std::optional<QString> error;
    QString generated;
    QList<LegalLaw> laws;
};

Outcome viaDocument(QByteArrayView json)
{
    try {
        LegalCorpusFile file = LegalCorpusFile::decode(json);
        return {std::nullopt, file.generated, file.laws};
    } catch (const QuillmarError &error) {
        return {error.errorDescription(), {}, {}};
    }
}

// The ids as the corpus answered for them when it kept a QHash per law: a repeated id gives its
// last section, and of two laws that upper-case alike the later one answers.
void expectLookupsAsBefore(const CompactCorpus &corpus, const QList<LegalLaw> &laws, const char *what)
{
    QHash<QString, QHash<QString, LegalSection>> table;
    for (const LegalLaw &law : laws) {
        QHash<QString, LegalSection> inner;
        for (const LegalSection &section : law.sections)
            inner.insert(section.id, section);
        table.insert(law.abbr.toUpper(), inner);
    }
    for (const LegalLaw &law : laws) {
        const std::optional<size_t> holder = corpus.lawNamed(law.abbr.toLower());
        ASSERT_TRUE(holder) << what << " " << law.abbr.toStdString();
        const QHash<QString, LegalSection> &inner = table[law.abbr.toUpper()];
        for (const LegalSection &section : law.sections) {
            const std::optional<size_t> found = corpus.find(*holder, section.id);
            ASSERT_EQ(found.has_value(), inner.contains(section.id)) << what << " " << section.id.toStdString();
            if (found) {
                EXPECT_EQ(corpus.section(*holder, *found), inner[section.id]) << what << " " << section.id.toStdString();
            }
        }
        EXPECT_FALSE(corpus.find(*holder, QStringLiteral("nirgends")));
        EXPECT_FALSE(corpus.find(*holder, QString(QChar(0xD800))));
    }
    EXPECT_FALSE(corpus.lawNamed(QStringLiteral("kein Gesetz")));
}

void expectSameAsDocument(QByteArrayView json, const char *what, const QList<qsizetype> &cuts = {})
{
    const Outcome expected = viaDocument(json);
    std::optional<CompactCorpus> corpus;
    try {
        corpus = CompactCorpus::decode(json, cuts);
    } catch (const QuillmarError &error) {
        EXPECT_EQ(std::optional<QString>(error.errorDescription()), expected.error) << what;
        return;
    }
    ASSERT_FALSE(expected.error) << what << ": accepted what the document reader refuses: "
                                 << expected.error->toStdString();
    EXPECT_EQ(corpus->generated(), expected.generated) << what;
    EXPECT_EQ(corpus->materialise(), expected.laws) << what;
    EXPECT_EQ(corpus->sectionCount(), [&] {
        qsizetype count = 0;
        for (const LegalLaw &law : expected.laws)
            count += law.sections.size();
        return count;
    }()) << what;
    expectLookupsAsBefore(*corpus, expected.laws, what);
}

QByteArray sectionJson(const QByteArray &id, const QByteArray &title, const QByteArray &path, const QByteArray &text)
{
    return R"({"id":")" + id + R"(","number":1,"suffix":"","label":"§ )" + id + R"(","title":")" + title
        + R"(","path":")" + path + R"(","text":")" + text + R"(","priority":false})";
}

QByteArray lawJson(const QByteArray &abbr, const QList<QByteArray> &sections)
{
    QByteArray joined;
    for (const QByteArray &section : sections)
        joined += (joined.isEmpty() ? "" : ",") + section;
    return R"({"abbr":")" + abbr + R"(","name":"N","tier":1,"slug":"s","stand":"st","builddate":"","source":"q","sections":[)"
        + joined + "]}";
}

QByteArray document(const QList<QByteArray> &laws)
{
    QByteArray joined;
    for (const QByteArray &law : laws)
        joined += (joined.isEmpty() ? "" : ",") + law;
    return R"({"generated":"g","laws":[)" + joined + "]}";
}

// One law with one section whose text is the given JSON string body.
QByteArray withText(const QByteArray &text)
{
    return document({lawJson("BGB", {sectionJson("1", "T", "P", text)})});
}

QByteArray builtInJson()
{
    QFile file(LegalCorpus::builtInCorpusPath());
    return file.open(QIODevice::ReadOnly) ? LegalCorpus::inflate(file.readAll()).value_or(QByteArray()) : QByteArray();
}

// Where each part of a corpus file of parts ends in the document.
QList<qsizetype> endsOf(const QList<QByteArray> &parts)
{
    QList<qsizetype> ends;
    qsizetype at = 0;
    for (const QByteArray &part : parts)
        ends << (at += part.size());
    return ends;
}

} // namespace

// The cuts of a corpus file of parts spare the pass over the structure; cuts of any other shape
// change nothing about what the document gives.
TEST(CompactCorpus, CutsBeforeEachLawGiveWhatTheDocumentGives)
{
    const LegalCorpusFile file{QStringLiteral("g \"1\""),
                               {law(QStringLiteral("BGB"), {section(QStringLiteral("1")), section(QStringLiteral("2"))}),
                                law(QStringLiteral("FamFG"), {section(QStringLiteral("3"))}),
                                law(QStringLiteral("SGB X"), {})}};
    const QList<QByteArray> parts = file.encodeParts();
    const QByteArray json = parts.join();
    ASSERT_EQ(json, file.encode());
    const QList<qsizetype> cuts = endsOf(parts);
    QList<qsizetype> shifted = cuts;
    shifted[1] += 5;
    QList<qsizetype> twoLawsInOne = cuts;
    twoLawsInOne.removeAt(1);
    QList<qsizetype> short_ = cuts;
    short_.last() -= 1;
    // A second array opened where the laws' would be: its elements are no laws.
    const QByteArray opening = R"({"generated":"g","laws":[],"x":[)";
    const QByteArray elsewhere = opening + lawJson("BGB", {}) + "]}";
    const QByteArray plainOpening = R"({"generated":"g","laws":[)";
    const QByteArray broken = plainOpening + R"({"abbr":"BGB"}]})";
    struct Case {
        const char *what;
        QByteArray json;
        QList<qsizetype> cuts;
        qsizetype lawsFromCuts; // -1: the cuts are not taken
    };
    const Case cases[] = {
        {"the writer's cuts", json, cuts, 3},
        {"no cuts", json, {}, -1},
        {"a cut inside a law", json, shifted, -1},
        {"two laws in one part", json, twoLawsInOne, 2},
        {"cuts short of the end", json, short_, -1},
        {"one cut", json, {json.size()}, -1},
        {"laws in another array", elsewhere, {opening.size(), elsewhere.size() - 2, elsewhere.size()}, -1},
        {"a law without its keys", broken, {plainOpening.size(), broken.size() - 2, broken.size()}, 1},
    };
    for (const Case &c : cases) {
        expectSameAsDocument(c.json, c.what, c.cuts);
        const auto outline = LegalCorpusReading::outlineFromParts(c.json, c.cuts);
        EXPECT_EQ(outline ? outline->laws.size() : -1, c.lawsFromCuts) << c.what;
    }
}

TEST(CompactCorpus, AcceptsRefusesAndAnswersAsTheDocumentReader)
{
    struct Case {
        const char *what;
        QByteArray json;
    };
    const Case cases[] = {
        {"escapes", withText(R"(a\"b\\c\/d\b\f\n\r\te)")},
        {"\\u escapes", withText(R"(\u00e4\u20AC\u0041)")},
        {"surrogate pair", withText(R"(\ud83d\ude00 und \uD83D\uDE00)")},
        {"lone high surrogate", withText(R"(a\ud83d b)")},
        {"lone low surrogate", withText(R"(\ude00)")},
        {"high surrogate before a non-low one", withText(R"(\ud83d\u0041)")},
        {"high surrogate at the end", withText(R"(\ud83d)")},
        {"short \\u", withText(R"(\u12)")},
        {"unknown escape", withText(R"(\x41)")},
        {"NUL", withText(R"(a\u0000b)")},
        {"raw UTF-8", withText("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"byte order mark kept", withText("\xEF\xBB\xBF" "Text")},
        {"noncharacter", withText("\xEF\xBF\xBF")},
        {"truncated sequence", withText("ab\xC3")},
        {"overlong", withText("\xC0\x80")},
        {"overlong three bytes", withText("\xE0\x80\x80")},
        {"encoded surrogate", withText("\xED\xA0\x80")},
        {"above U+10FFFF", withText("\xF4\x90\x80\x80")},
        {"stray continuation", withText("a\x80z")},
        {"invalid byte", withText("\xFF")},
        {"escape and invalid UTF-8", withText("\\n\xC3")},
        {"control character", withText("a\tb")},
        {"empty strings", document({lawJson("", {sectionJson("", "", "", "")})})},
        {"no laws", document({})},
        {"a law without sections", document({lawJson("A", {})})},
        {"repeated ids", document({lawJson("BGB", {sectionJson("1", "erste", "P", "a"), sectionJson("2", "", "P", "b"),
                                                   sectionJson("1", "zweite", "P", "c"), sectionJson("1", "dritte", "Q", "d")})})},
        {"repeated paths, one spelt with an escape",
         document({lawJson("BGB", {sectionJson("1", "", "Buch 1 / Titel", ""), sectionJson("2", "", "Buch 2", ""),
                                   sectionJson("3", "", R"(Buch 1 \/ Titel)", ""), sectionJson("4", "", "Buch 1 / Titel", "")})})},
        {"laws that upper-case alike",
         document({lawJson("Bgb", {sectionJson("1", "klein", "", ""), sectionJson("2", "nur klein", "", "")}),
                   lawJson("BGB", {sectionJson("1", "gross", "", "")})})},
        {"a key twice",
         R"({"generated":"g","laws":[{"abbr":"A","name":"N","tier":1,"slug":"s","stand":"st","builddate":"","source":"q","sections":[{"id":"1","number":1,"suffix":"","label":"x","title":"t","path":"p","text":"erst","priority":false,"text":"dann","id":"2"}]}]})"},
        {"sections twice",
         R"({"generated":"g","laws":[{"abbr":"A","name":"N","tier":1,"slug":"s","stand":"st","builddate":"","source":"q","sections":[{"id":"1","number":1,"suffix":"","label":"x","title":"t","path":"p","text":"a","priority":false}],"sections":[]}]})"},
        {"laws twice", R"({"generated":"g","laws":[{"x":1}],"laws":[]})"},
        {"unknown keys", R"({"generated":"g","extra":[1,{"a":null}],"laws":[{"abbr":"A","name":"N","tier":1.0,"slug":"s","stand":"st","builddate":"","source":"q","more":"x","sections":[]}]})"},
        {"a section key missing",
         R"({"generated":"g","laws":[{"abbr":"A","name":"N","tier":1,"slug":"s","stand":"st","builddate":"","source":"q","sections":[{"id":"1","number":1,"suffix":"","label":"x","title":"t","path":"p","text":"a"}]}]})"},
        {"a law key missing", R"({"generated":"g","laws":[{"abbr":"A","sections":[]}]})"},
        {"no generated", R"({"laws":[]})"},
        {"a wrong type", R"({"generated":"g","laws":[{"abbr":1,"name":"N","tier":1,"slug":"s","stand":"st","builddate":"","source":"q","sections":[]}]})"},
        {"text after the document", document({}) + " x"},
        {"cut short", document({lawJson("A", {sectionJson("1", "t", "p", "x")})}).chopped(3)},
        {"not JSON", "kaputt"},
    };
    for (const Case &c : cases)
        expectSameAsDocument(c.json, c.what);
}

TEST(CompactCorpus, TheBuiltInCorpusMaterialisesAsTheDocumentReaderReadsIt)
{
    const QByteArray json = builtInJson();
    ASSERT_FALSE(json.isEmpty()) << "the built-in corpus is missing or does not inflate";
    expectSameAsDocument(json, "built-in corpus");

    LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusPath()});
    EXPECT_EQ(corpus.laws(), LegalCorpusFile::decode(json).laws);
    // The load hands the resource's pages back; they read as before.
    EXPECT_TRUE(builtInJson() == json);
    corpus.reload();
    EXPECT_EQ(corpus.laws(), LegalCorpusFile::decode(json).laws);
}

// Any string the reader takes as UTF-8 is one the decoder takes, and it decodes to the same text.
TEST(CompactCorpus, ReadsUtf8ByTheDecodersRule)
{
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (const int value : values)
            out.append(char(value));
        return out;
    };
    QList<QByteArray> samples;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            samples.append(bytes({a, b}));
            if (a == 0xE0 || a == 0xED || a == 0xEF || a == 0xF0 || a == 0xF4 || a == 0xF5) {
                for (const int c : {0x00, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0}) {
                    samples.append(bytes({a, b, c}));
                    samples.append(bytes({a, b, c, 0x80}));
                }
            }
        }
    }
    for (const QByteArray &sample : std::as_const(samples)) {
        const QByteArray json = '"' + sample + '"';
        std::optional<QByteArray> byDecoder;
        try {
            LegalJson::Reader reader(json);
            byDecoder = reader.readString().toUtf8();
        } catch (const QuillmarError &) {
        }
        std::optional<QByteArray> byBytes;
        try {
            LegalJson::Reader reader(json);
            byBytes = reader.readUtf8String().toByteArray();
        } catch (const QuillmarError &) {
        }
        ASSERT_EQ(byBytes, byDecoder) << sample.toHex().toStdString();
    }
}

TEST(SearchIndex, LowerCasesUtf8AsItLowerCasesUtf16)
{
    // Every code point alone, and in runs long enough for the eight-byte steps.
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const QString text = QString::fromUcs4(&code, 1);
        const QByteArray utf8 = text.toUtf8();
        std::string fromUtf16;
        SearchIndex::appendLowerUtf8(fromUtf16, text);
        std::string fromUtf8;
        SearchIndex::appendLowerFromUtf8(fromUtf8, std::string_view(utf8.constData(), size_t(utf8.size())));
        ASSERT_EQ(fromUtf8, fromUtf16) << "U+" << std::hex << quint32(code);
    }
    const QString texts[] = {
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ abcdefghijklmnopqrstuvwxyz 0123456789"),
        QStringLiteral("ÄRGER über DAS Straßenverkehrsgesetz İSTANBUL ȺȾ ΩMEGA KELVIN\u212A"),
        QStringLiteral("Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich"),
    };
    for (const QString &text : texts) {
        for (qsizetype from = 0; from < 8; ++from) {
            const QString part = text.mid(from);
            const QByteArray utf8 = part.toUtf8();
            std::string fromUtf16;
            SearchIndex::appendLowerUtf8(fromUtf16, part);
            std::string fromUtf8;
            SearchIndex::appendLowerFromUtf8(fromUtf8, std::string_view(utf8.constData(), size_t(utf8.size())));
            EXPECT_EQ(fromUtf8, fromUtf16) << part.toStdString();
        }
    }
}

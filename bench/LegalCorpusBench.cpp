// Loading the built-in law corpus (read, inflate, decode, index) and searching it.

#include "legal/CompactCorpus.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/SearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef QUILLMAR_BENCH_ANCHOR
#include <libdeflate.h>
#include <simdjson.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

QByteArray builtInFile()
{
    QFile file(LegalCorpus::builtInCorpusPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void reportSizes(benchmark::State &state, const QByteArray &file, const QByteArray &json)
{
    state.counters["file_MB"] = double(file.size()) / 1048576.0;
    state.counters["json_MB"] = double(json.size()) / 1048576.0;
}

void Inflate(benchmark::State &state)
{
    const QByteArray file = builtInFile();
    QByteArray json;
    for (auto _ : state) {
        json = LegalCorpus::inflate(file).value_or(QByteArray());
        benchmark::DoNotOptimize(json.data());
    }
    reportSizes(state, file, json);
}

void Decode(benchmark::State &state)
{
    const QByteArray json = LegalCorpus::inflate(builtInFile()).value_or(QByteArray());
    for (auto _ : state) {
        LegalCorpusFile corpus = LegalCorpusFile::decode(json);
        benchmark::DoNotOptimize(corpus.laws.data());
    }
}

void DecodeCompact(benchmark::State &state)
{
    const QByteArray json = LegalCorpus::inflate(builtInFile()).value_or(QByteArray());
    for (auto _ : state) {
        const CompactCorpus corpus = CompactCorpus::decode(json);
        benchmark::DoNotOptimize(corpus.laws().data());
    }
}

void BuildIndex(benchmark::State &state)
{
    const CompactCorpus corpus = CompactCorpus::decode(LegalCorpus::inflate(builtInFile()).value_or(QByteArray()));
    for (auto _ : state) {
        SearchIndex index(corpus);
        benchmark::DoNotOptimize(index.textBlob().data());
    }
}

// The whole load as the program does it, into a fresh corpus each time.
void WholeLoad(benchmark::State &state)
{
    qsizetype sections = 0;
    for (auto _ : state) {
        LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusPath()});
        benchmark::DoNotOptimize(corpus.loadIfNeeded());
        state.PauseTiming();
        sections = 0;
        for (const LegalLaw &law : corpus.laws())
            sections += law.sections.size();
        state.ResumeTiming();
    }
    state.counters["sections"] = double(sections);
}

void Search(benchmark::State &state, const char *query)
{
    LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusPath()});
    corpus.loadIfNeeded();
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<LegalHit> result = corpus.search(QString::fromUtf8(query));
        hits = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["hits"] = double(hits);
}


#ifdef QUILLMAR_BENCH_ANCHOR
// The anchor of the load: the program's own work, written plainly and well. libdeflate into a
// padded buffer; simdjson's on-demand parser, compiled for this machine so that it runs its best
// kernel; every string unescaped into one flat arena reserved at the document's size, a repeated
// outline path kept once; a fixed record per section; each law's ids sorted for lookups. No search
// text: the program makes that on the first search, not in the load.
struct ArenaText {
    uint32_t offset = 0;
    uint32_t size = 0;
};
struct ArenaSection {
    int64_t number = 0;
    ArenaText id, suffix, label, title, path, text;
    bool priority = false;
};
struct ArenaLaw {
    std::string abbr, name, slug, stand, builddate, source;
    int64_t tier = 0;
    std::vector<ArenaSection> sections;
    std::vector<uint32_t> byId;
};
struct ArenaCorpus {
    std::string generated;
    std::vector<ArenaLaw> laws;
    // One arena for a corpus read on one thread; one per law for a corpus read per law.
    std::vector<std::unique_ptr<char[]>> arenas;
    std::vector<const char *> lawArena;

    std::string_view bytes(size_t law, ArenaText t) const { return {lawArena[law] + t.offset, t.size}; }
};

class Arena {
public:
    explicit Arena(size_t capacity) : m_data(new char[std::max<size_t>(capacity, 1)]) {}
    ArenaText add(std::string_view v)
    {
        std::memcpy(m_data.get() + m_used, v.data(), v.size());
        const ArenaText t{uint32_t(m_used), uint32_t(v.size())};
        m_used += v.size();
        return t;
    }
    ArenaText addShared(std::string_view v)
    {
        if (const auto found = m_shared.find(v); found != m_shared.end())
            return found->second;
        const ArenaText t = add(v);
        m_shared.emplace(std::string_view(m_data.get() + t.offset, t.size), t);
        return t;
    }
    std::unique_ptr<char[]> release() { return std::move(m_data); }
    const char *data() const { return m_data.get(); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_used = 0;
    std::unordered_map<std::string_view, ArenaText> m_shared;
};

std::string_view stringOf(simdjson::ondemand::value value)
{
    return std::string_view(value.get_string());
}

// One law object, its strings into the arena.
void readArenaLaw(simdjson::ondemand::object object, ArenaLaw &law, Arena &arena, size_t sectionGuess)
{
    for (auto lawField : object) {
        const std::string_view k = lawField.unescaped_key();
        if (k == "abbr") law.abbr = stringOf(lawField.value());
        else if (k == "name") law.name = stringOf(lawField.value());
        else if (k == "slug") law.slug = stringOf(lawField.value());
        else if (k == "stand") law.stand = stringOf(lawField.value());
        else if (k == "builddate") law.builddate = stringOf(lawField.value());
        else if (k == "source") law.source = stringOf(lawField.value());
        else if (k == "tier") law.tier = lawField.value().get_int64();
        else if (k == "sections") {
            law.sections.reserve(sectionGuess);
            for (auto sectionValue : lawField.value().get_array()) {
                ArenaSection section;
                for (auto f : sectionValue.get_object()) {
                    const std::string_view sk = f.unescaped_key();
                    if (sk == "id") section.id = arena.add(stringOf(f.value()));
                    else if (sk == "suffix") section.suffix = arena.add(stringOf(f.value()));
                    else if (sk == "label") section.label = arena.add(stringOf(f.value()));
                    else if (sk == "title") section.title = arena.add(stringOf(f.value()));
                    else if (sk == "path") section.path = arena.addShared(stringOf(f.value()));
                    else if (sk == "text") section.text = arena.add(stringOf(f.value()));
                    else if (sk == "number") section.number = f.value().get_int64();
                    else if (sk == "priority") section.priority = f.value().get_bool();
                }
                law.sections.push_back(section);
            }
        }
    }
}

void sortArenaIds(ArenaLaw &law, const char *arena)
{
    law.byId.resize(law.sections.size());
    std::iota(law.byId.begin(), law.byId.end(), uint32_t(0));
    const auto id = [&](uint32_t i) { return std::string_view(arena + law.sections[i].id.offset, law.sections[i].id.size); };
    std::stable_sort(law.byId.begin(), law.byId.end(), [&](uint32_t a, uint32_t b) { return id(a) < id(b); });
}

// The corpus file's streams: one, or one per part of a file of parts, with where each part goes.
struct Stream {
    const char *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    size_t length = 0;
};

std::vector<Stream> streamsOf(QByteArrayView file, size_t *total)
{
    std::vector<Stream> streams;
    *total = 0;
    if (file.size() >= 12 && std::memcmp(file.data(), "QMKORP02", 8) == 0) {
        uint32_t count = 0;
        std::memcpy(&count, file.data() + 8, 4);
        size_t streamAt = 12 + size_t(count) * 16;
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t length = 0;
            uint64_t size = 0;
            std::memcpy(&length, file.data() + 12 + i * 16, 8);
            std::memcpy(&size, file.data() + 12 + i * 16 + 8, 8);
            streams.push_back({file.data() + streamAt, size_t(size), *total, size_t(length)});
            streamAt += size;
            *total += length;
        }
        return streams;
    }
    uint64_t length = 0;
    std::memcpy(&length, file.data(), 8);
    streams.push_back({file.data() + 8, size_t(file.size() - 8), 0, size_t(length)});
    *total = length;
    return streams;
}

void inflateStream(const Stream &stream, char *document)
{
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    size_t produced = 0;
    libdeflate_deflate_decompress(d, stream.data, stream.size, document + stream.at, stream.length, &produced);
    libdeflate_free_decompressor(d);
}

// Calls job(i) for i below count on every core.
template <typename Job>
void onEveryCore(size_t count, Job &&job)
{
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::thread> threads;
    const size_t workers = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    for (size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
}

// The corpus file's document, inflated into a buffer with simdjson's padding behind it.
simdjson::padded_string inflatedDocument(QByteArrayView file, bool parallel, std::vector<Stream> *parts = nullptr)
{
    size_t total = 0;
    const std::vector<Stream> streams = streamsOf(file, &total);
    simdjson::padded_string json{total};
    if (parallel)
        onEveryCore(streams.size(), [&](size_t i) { inflateStream(streams[i], json.data()); });
    else
        for (const Stream &stream : streams)
            inflateStream(stream, json.data());
    if (parts)
        *parts = streams;
    return json;
}

// The document's stamp into the corpus, and each law object to onLaw in order.
template <typename OnLaw>
void readDocument(const simdjson::padded_string &json, ArenaCorpus &corpus, OnLaw &&onLaw)
{
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(json);
    for (auto field : doc.get_object()) {
        const std::string_view key = field.unescaped_key();
        if (key == "generated") {
            corpus.generated = stringOf(field.value());
        } else if (key == "laws") {
            for (auto lawValue : field.value().get_array()) {
                simdjson::ondemand::object law = lawValue.get_object();
                onLaw(law);
            }
        }
    }
}

// On one thread, in document order.
ArenaCorpus anchorLoad(QByteArrayView file)
{
    ArenaCorpus corpus;
    const simdjson::padded_string json = inflatedDocument(file, false);
    Arena arena(json.size());
    readDocument(json, corpus, [&](simdjson::ondemand::object &law) {
        corpus.laws.emplace_back();
        readArenaLaw(law, corpus.laws.back(), arena, 512);
    });
    for (ArenaLaw &law : corpus.laws)
        sortArenaIds(law, arena.data());
    corpus.lawArena.assign(corpus.laws.size(), arena.data());
    corpus.arenas.push_back(arena.release());
    return corpus;
}

// The streams inflated and the laws read on every core, an arena each. The laws are the parts
// of a file of parts; in a file of one stream one pass over the structure finds them.
ArenaCorpus parallelAnchorLoad(QByteArrayView file)
{
    ArenaCorpus corpus;
    std::vector<Stream> parts;
    const simdjson::padded_string json = inflatedDocument(file, true, &parts);
    std::vector<std::string_view> lawBytes;
    if (parts.size() >= 2) {
        for (size_t i = 1; i + 1 < parts.size(); ++i) {
            const size_t skip = i > 1 ? 1 : 0; // the comma before every law but the first
            lawBytes.emplace_back(json.data() + parts[i].at + skip, parts[i].length - skip);
        }
        const std::string opening(json.data(), parts.front().length);
        const simdjson::padded_string small(opening + "]}");
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document doc = parser.iterate(small);
        corpus.generated = stringOf(doc["generated"]);
    } else {
        readDocument(json, corpus, [&](simdjson::ondemand::object &law) {
            lawBytes.push_back(std::string_view(law.raw_json()));
        });
    }
    corpus.laws.resize(lawBytes.size());
    corpus.arenas.resize(lawBytes.size());
    corpus.lawArena.resize(lawBytes.size());
    onEveryCore(lawBytes.size(), [&](size_t i) {
        thread_local simdjson::ondemand::parser parser;
        // The document's padding lies behind every law's bytes.
        const std::string_view bytes = lawBytes[i];
        const size_t room = size_t(json.data() + json.size() + simdjson::SIMDJSON_PADDING - bytes.data());
        Arena arena(bytes.size());
        simdjson::ondemand::document doc = parser.iterate(simdjson::padded_string_view(bytes.data(), bytes.size(), room));
        readArenaLaw(doc.get_object(), corpus.laws[i], arena, bytes.size() / 1500 + 1);
        sortArenaIds(corpus.laws[i], arena.data());
        corpus.lawArena[i] = arena.data();
        corpus.arenas[i] = arena.release();
    });
    return corpus;
}

size_t anchorSections(const ArenaCorpus &corpus)
{
    size_t count = 0;
    for (const ArenaLaw &law : corpus.laws)
        count += law.sections.size();
    return count;
}

void appendLower(std::string &out, std::string_view text)
{
    const size_t before = out.size();
    out.resize(before + text.size());
    char *w = out.data() + before;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            *w++ = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // Latin-1 capitals (U+00C0–U+00DE except the multiplication sign) as C3 80–9E.
            const auto d = static_cast<unsigned char>(text[i + 1]);
            *w++ = char(c);
            *w++ = char(d >= 0x80 && d <= 0x9E && d != 0x97 ? d + 0x20 : d);
            ++i;
        } else {
            *w++ = char(c);
        }
    }
}

// The search anchors' text: each section's heading and text in lower case, in corpus order.
struct LoweredSections {
    std::vector<std::string> titles;
    std::vector<std::string> texts;
};

LoweredSections lowered(const ArenaCorpus &corpus)
{
    LoweredSections out;
    for (size_t l = 0; l < corpus.laws.size(); ++l) {
        for (const ArenaSection &section : corpus.laws[l].sections) {
            out.titles.emplace_back();
            appendLower(out.titles.back(), corpus.bytes(l, section.title));
            out.texts.emplace_back();
            appendLower(out.texts.back(), corpus.bytes(l, section.text));
        }
    }
    return out;
}

bool holds(const std::string &haystack, std::string_view needle)
{
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// A scan with the program's rules: headings before texts, one hit per section, 80 hits at most.
size_t honestScan(const LoweredSections &sections, std::string_view needle, const std::vector<uint32_t> *candidates)
{
    constexpr size_t kLimit = 80;
    std::vector<uint32_t> hits;
    std::vector<bool> taken;
    const auto each = [&](auto &&visit) {
        if (candidates) {
            for (const uint32_t i : *candidates)
                if (!visit(i))
                    return;
        } else {
            for (uint32_t i = 0; i < sections.titles.size(); ++i)
                if (!visit(i))
                    return;
        }
    };
    each([&](uint32_t i) {
        if (holds(sections.titles[i], needle))
            hits.push_back(i);
        return hits.size() < kLimit;
    });
    if (hits.size() < kLimit) {
        taken.assign(sections.titles.size(), false);
        for (const uint32_t i : hits)
            taken[i] = true;
        each([&](uint32_t i) {
            if (!taken[i] && holds(sections.texts[i], needle))
                hits.push_back(i);
            return hits.size() < kLimit;
        });
    }
    return hits.size();
}

// Which sections hold each run of three bytes of their heading or text.
class TrigramIndex {
public:
    explicit TrigramIndex(const LoweredSections &sections)
    {
        for (uint32_t i = 0; i < sections.titles.size(); ++i) {
            for (const std::string *part : {&sections.titles[i], &sections.texts[i]}) {
                for (size_t k = 0; k + 3 <= part->size(); ++k) {
                    std::vector<uint32_t> &list = m_lists[key(part->data() + k)];
                    if (list.empty() || list.back() != i)
                        list.push_back(i);
                }
            }
        }
    }

    // The sections that hold every trigram of the needle, in corpus order; none for a needle of
    // fewer than three bytes, which the scan answers.
    const std::vector<uint32_t> *candidates(std::string_view needle, std::vector<uint32_t> &storage) const
    {
        if (needle.size() < 3)
            return nullptr;
        std::vector<const std::vector<uint32_t> *> lists;
        for (size_t k = 0; k + 3 <= needle.size(); ++k) {
            const auto found = m_lists.find(key(needle.data() + k));
            if (found == m_lists.end()) {
                storage.clear();
                return &storage;
            }
            lists.push_back(&found->second);
        }
        std::sort(lists.begin(), lists.end(), [](auto *a, auto *b) { return a->size() < b->size(); });
        storage = *lists.front();
        std::vector<uint32_t> kept;
        for (size_t n = 1; n < lists.size() && !storage.empty(); ++n) {
            kept.clear();
            std::set_intersection(storage.begin(), storage.end(), lists[n]->begin(), lists[n]->end(),
                                  std::back_inserter(kept));
            storage.swap(kept);
        }
        return &storage;
    }

private:
    static uint32_t key(const char *p)
    {
        return uint32_t(uint8_t(p[0])) << 16 | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2]));
    }
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_lists;
};
#endif

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, size_t(double(values.size()) * 0.95))];
}

double millisecondsOf(const std::function<void()> &job)
{
    QElapsedTimer clock;
    clock.start();
    job();
    return double(clock.nsecsElapsed()) / 1e6;
}

void programLoad(const QString &path)
{
    LegalCorpus corpus({QString(), path});
    benchmark::DoNotOptimize(corpus.loadIfNeeded());
}

// One row: the program's figure, the anchor's, their ratio and the machine's load at the row. A
// row without a goal of its own passes none.
void report(const char *name, double value, const char *anchor, double anchorValue, const char *goal = nullptr,
            bool met = false)
{
    std::printf("%-36s %8.3f ms   %-40s %8.3f ms   ratio %5.2f   load %5.2f   goal %-10s %s\n", name, value, anchor,
                anchorValue, value / anchorValue, loadAverage(), goal ? goal : "-", goal ? (met ? "met" : "NOT met") : "");
}

// The built-in corpus's bytes where the program reads them: in its image, without a copy.
QByteArrayView builtInView()
{
    static const QResource resource(LegalCorpus::builtInCorpusPath());
    return QByteArrayView(resource.data(), resource.size());
}

// The built-in corpus four times over, the copies' laws renamed, as a corpus file.
QString writeQuadrupleCorpus(const QString &folder)
{
    LegalCorpusFile file = LegalCorpusFile::decode(LegalCorpus::inflate(builtInFile()).value_or(QByteArray()));
    const QList<LegalLaw> original = file.laws;
    for (int copy = 2; copy <= 4; ++copy) {
        for (LegalLaw law : original) {
            law.abbr += QString::number(copy);
            file.laws.append(law);
        }
    }
    const QString path = folder + QStringLiteral("/LegalCorpus.deflate");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(LegalCorpusFormat::deflate(file.encode()).value_or(QByteArray()));
    return path;
}

const char *const kQueries[] = {"betreuer", "1814", "freien willen", "genehmigung", "vermögen", "einwilligung",
                                "gericht", "unterbringung", "pflicht", "quillmarxyz", "anhörung", "vertrag",
                                "frist", "schaden", "erbe", "kind", "miete", "zustellung", "beschwerde", "antrag"};

#ifdef QUILLMAR_BENCH_ANCHOR
// The load of a fresh process, the child's own figure.
double freshLoad(const char *self, const char *mode)
{
    QProcess child;
    child.start(QString::fromUtf8(self), {QString::fromUtf8(mode)});
    child.waitForFinished(60000);
    return child.readAllStandardOutput().trimmed().toDouble();
}
#endif

// Each goal beside its anchors, measured alternately in this run.
void compareWithAnchors(const char *self)
{
#ifdef QUILLMAR_BENCH_ANCHOR
    // builtin_implementation() is the library's, made for any x86-64; the on-demand parser is the
    // header's, made for this machine, and takes its first stage from the kernel chosen at run time.
    std::printf("\nsimdjson: on-demand parser compiled for %s, first stage %s at run time; "
                "the library's builtin_implementation(): %s\n",
                SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION), simdjson::get_active_implementation()->name().c_str(),
                simdjson::builtin_implementation()->name().c_str());
    std::printf("load average before: %.2f, %u hardware threads\n", loadAverage(), std::thread::hardware_concurrency());
    const QString builtIn = LegalCorpus::builtInCorpusPath();
    {
        const ArenaCorpus check = anchorLoad(builtInView());
        LegalCorpus corpus({QString(), builtIn});
        corpus.loadIfNeeded();
        qsizetype sections = 0;
        for (const LegalLaw &law : corpus.laws())
            sections += law.sections.size();
        std::printf("sections: program %lld, anchor %zu, parallel anchor %zu\n", static_cast<long long>(sections),
                    anchorSections(check), anchorSections(parallelAnchorLoad(builtInView())));
    }
    std::vector<double> program;
    std::vector<double> anchor;
    std::vector<double> parallel;
    for (int round = 0; round < 21; ++round) {
        program.push_back(millisecondsOf([&] { programLoad(builtIn); }));
        anchor.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(anchorLoad(builtInView()).laws.data()); }));
        parallel.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(parallelAnchorLoad(builtInView()).laws.data()); }));
    }
    report("corpus load, warm", median(program), "flat arena, one thread", median(anchor), "<= anchor",
           median(program) <= median(anchor));
    report("corpus load, warm", median(program), "flat arena per law, every core", median(parallel));

    std::vector<double> freshProgram;
    std::vector<double> freshAnchor;
    std::vector<double> freshParallel;
    for (int round = 0; round < 11; ++round) {
        freshProgram.push_back(freshLoad(self, "--fresh-program"));
        freshAnchor.push_back(freshLoad(self, "--fresh-anchor"));
        freshParallel.push_back(freshLoad(self, "--fresh-parallel-anchor"));
    }
    report("corpus load, fresh process", median(freshProgram), "flat arena, one thread", median(freshAnchor),
           "<= anchor", median(freshProgram) <= median(freshAnchor));
    report("corpus load, fresh process", median(freshProgram), "flat arena per law, every core", median(freshParallel));

    // The search text is made on the first search after a load, not by the load.
    std::vector<double> firstSearch;
    std::vector<double> laterSearch;
    for (int round = 0; round < 9; ++round) {
        LegalCorpus corpus({QString(), builtIn});
        corpus.loadIfNeeded();
        firstSearch.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QStringLiteral("betreuer"))); }));
        laterSearch.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QStringLiteral("betreuer"))); }));
    }
    report("first search (makes the search text)", median(firstSearch), "the same search again", median(laterSearch));

    QTemporaryDir folder;
    const QString quadruple = writeQuadrupleCorpus(folder.path());
    LegalCorpus corpus({QString(), quadruple});
    corpus.loadIfNeeded();
    QFile in(quadruple);
    in.open(QIODevice::ReadOnly);
    const QByteArray quadrupleFile = in.readAll();
    const ArenaCorpus plain = anchorLoad(quadrupleFile);
    const LoweredSections sections = lowered(plain);
    QElapsedTimer indexClock;
    indexClock.start();
    const TrigramIndex trigrams(sections);
    const double indexMs = double(indexClock.nsecsElapsed()) / 1e6;
    std::vector<double> searches;
    std::vector<double> scans;
    std::vector<double> indexed;
    std::vector<uint32_t> storage;
    for (int round = 0; round < 5; ++round) {
        for (const char *query : kQueries) {
            const std::string_view needle(query);
            searches.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QString::fromUtf8(query))); }));
            scans.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(honestScan(sections, needle, nullptr)); }));
            indexed.push_back(millisecondsOf([&] {
                benchmark::DoNotOptimize(honestScan(sections, needle, trigrams.candidates(needle, storage)));
            }));
        }
    }
    report("search p50, 4x corpus", median(searches), "scan: headings, texts, 80 hits", median(scans));
    report("search p95, 4x corpus", percentile95(searches), "scan: headings, texts, 80 hits", percentile95(scans),
           "<= 5 ms", percentile95(searches) <= 5.0);
    report("search p50, 4x corpus", median(searches), "section trigram index", median(indexed));
    report("search p95, 4x corpus", percentile95(searches), "section trigram index", percentile95(indexed));
    std::printf("the trigram index took %.0f ms to build over %zu sections\n", indexMs, sections.titles.size());
    std::printf("load average after: %.2f\n", loadAverage());
#else
    (void)self;
    std::printf("\nNo anchor: built without simdjson or libdeflate.\n");
#endif
}

} // namespace

BENCHMARK(Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, number, "1814")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, word, "betreuer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, rare_phrase, "freien willen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, absent, "quillmarxyz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, restricted, "genehmigung famfg")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The log goes to a throw-away folder, not the user's.
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    // One load in this fresh process, its time printed for the parent.
    if (argc == 2 && std::strcmp(argv[1], "--fresh-program") == 0) {
        std::printf("%.3f\n", millisecondsOf([] { programLoad(LegalCorpus::builtInCorpusPath()); }));
        return 0;
    }
#ifdef QUILLMAR_BENCH_ANCHOR
    if (argc == 2 && std::strcmp(argv[1], "--fresh-anchor") == 0) {
        std::printf("%.3f\n", millisecondsOf([] { benchmark::DoNotOptimize(anchorLoad(builtInView()).laws.data()); }));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--fresh-parallel-anchor") == 0) {
        std::printf("%.3f\n", millisecondsOf([] {
            benchmark::DoNotOptimize(parallelAnchorLoad(builtInView()).laws.data());
        }));
        return 0;
    }
#endif
    const char *self = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithAnchors(self);
    return 0;
}

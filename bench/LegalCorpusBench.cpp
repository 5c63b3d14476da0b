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
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef QUILLMAR_BENCH_ANCHOR
#include <libdeflate.h>
#include <simdjson.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

QByteArray builtInFile()
{
    QFile file(LegalCorpus::builtInCorpusURL());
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
        LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusURL()});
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
    LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusURL()});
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
// The anchor of the load: libdeflate and simdjson into plain UTF-8 structures, and the same
// search text (lower case, one line per section) built from them.
struct PlainSection {
    std::string id, suffix, label, title, path, text;
    int64_t number = 0;
    bool priority = false;
};
struct PlainLaw {
    std::string abbr, name, slug, stand, builddate, source;
    int64_t tier = 0;
    std::vector<PlainSection> sections;
};
struct PlainCorpus {
    std::string generated;
    std::vector<PlainLaw> laws;
    std::string titles;
    std::string texts;
};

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

std::string text(simdjson::ondemand::value value)
{
    return std::string(std::string_view(value.get_string()));
}

PlainCorpus anchorLoad(const QByteArray &file)
{
    PlainCorpus corpus;
    uint64_t length = 0;
    std::memcpy(&length, file.constData(), 8);
    simdjson::padded_string json{size_t(length)};
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    size_t produced = 0;
    libdeflate_deflate_decompress(d, file.constData() + 8, size_t(file.size() - 8), json.data(), size_t(length),
                                  &produced);
    libdeflate_free_decompressor(d);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(json);
    for (auto field : doc.get_object()) {
        const std::string_view key = field.unescaped_key();
        if (key == "generated") {
            corpus.generated = text(field.value());
        } else if (key == "laws") {
            for (auto lawValue : field.value().get_array()) {
                PlainLaw law;
                for (auto lawField : lawValue.get_object()) {
                    const std::string_view k = lawField.unescaped_key();
                    if (k == "abbr") law.abbr = text(lawField.value());
                    else if (k == "name") law.name = text(lawField.value());
                    else if (k == "slug") law.slug = text(lawField.value());
                    else if (k == "stand") law.stand = text(lawField.value());
                    else if (k == "builddate") law.builddate = text(lawField.value());
                    else if (k == "source") law.source = text(lawField.value());
                    else if (k == "tier") law.tier = lawField.value().get_int64();
                    else if (k == "sections") {
                        for (auto sectionValue : lawField.value().get_array()) {
                            PlainSection section;
                            for (auto f : sectionValue.get_object()) {
                                const std::string_view sk = f.unescaped_key();
                                if (sk == "id") section.id = text(f.value());
                                else if (sk == "suffix") section.suffix = text(f.value());
                                else if (sk == "label") section.label = text(f.value());
                                else if (sk == "title") section.title = text(f.value());
                                else if (sk == "path") section.path = text(f.value());
                                else if (sk == "text") section.text = text(f.value());
                                else if (sk == "number") section.number = f.value().get_int64();
                                else if (sk == "priority") section.priority = f.value().get_bool();
                            }
                            law.sections.push_back(std::move(section));
                        }
                    }
                }
                corpus.laws.push_back(std::move(law));
            }
        }
    }
    for (const PlainLaw &law : corpus.laws) {
        for (const PlainSection &section : law.sections) {
            appendLower(corpus.titles, section.title);
            corpus.titles.push_back('\n');
            appendLower(corpus.texts, section.text);
            corpus.texts.push_back('\n');
        }
    }
    return corpus;
}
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

void report(const char *name, double value, const char *anchor, double anchorValue, const char *goal, bool met)
{
    std::printf("%-34s %8.2f ms   %-40s %8.2f ms   ratio %5.2f   goal %-14s %s\n", name, value, anchor, anchorValue,
                value / anchorValue, goal, met ? "met" : "NOT met");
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

// Each goal beside its anchor, measured alternately in this run.
void compareWithAnchors(const char *self)
{
#ifdef QUILLMAR_BENCH_ANCHOR
    std::printf("\nload average before: %.2f\n", loadAverage());
    const QString builtIn = LegalCorpus::builtInCorpusURL();
    const QByteArray file = builtInFile();
    std::vector<double> program;
    std::vector<double> anchor;
    for (int round = 0; round < 15; ++round) {
        program.push_back(millisecondsOf([&] { programLoad(builtIn); }));
        anchor.push_back(millisecondsOf([&] {
            QFile in(builtIn);
            in.open(QIODevice::ReadOnly);
            const PlainCorpus corpus = anchorLoad(in.readAll());
            benchmark::DoNotOptimize(corpus.texts.data());
        }));
    }
    report("corpus load, warm", median(program), "libdeflate + simdjson, plain UTF-8", median(anchor), "<= anchor",
           median(program) <= median(anchor));

    // The search text is made on the first search after a load, not by the load.
    std::vector<double> firstSearch;
    std::vector<double> laterSearch;
    for (int round = 0; round < 15; ++round) {
        LegalCorpus corpus({QString(), builtIn});
        corpus.loadIfNeeded();
        firstSearch.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QStringLiteral("betreuer"))); }));
        laterSearch.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QStringLiteral("betreuer"))); }));
    }
    std::printf("%-34s %8.2f ms   %-40s %8.2f ms\n", "first search (builds the search text)", median(firstSearch),
                "the same search again", median(laterSearch));

    std::vector<double> freshProgram;
    std::vector<double> freshAnchor;
    for (int round = 0; round < 9; ++round) {
        for (const char *mode : {"--fresh-program", "--fresh-anchor"}) {
            QProcess child;
            child.start(QString::fromUtf8(self), {QString::fromUtf8(mode)});
            child.waitForFinished(60000);
            const double ms = child.readAllStandardOutput().trimmed().toDouble();
            (std::strcmp(mode, "--fresh-program") == 0 ? freshProgram : freshAnchor).push_back(ms);
        }
    }
    report("corpus load, fresh process", median(freshProgram), "the same anchor, fresh process", median(freshAnchor),
           "<= anchor", median(freshProgram) <= median(freshAnchor));

    QTemporaryDir folder;
    const QString quadruple = writeQuadrupleCorpus(folder.path());
    LegalCorpus corpus({QString(), quadruple});
    corpus.loadIfNeeded();
    QFile in(quadruple);
    in.open(QIODevice::ReadOnly);
    const PlainCorpus plain = anchorLoad(in.readAll());
    std::vector<double> searches;
    std::vector<double> scans;
    for (int round = 0; round < 5; ++round) {
        for (const char *query : kQueries) {
            searches.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(corpus.search(QString::fromUtf8(query))); }));
            scans.push_back(millisecondsOf([&] {
                // Every occurrence in the titles and the texts.
                size_t hits = 0;
                const size_t length = std::strlen(query);
                for (const std::string *blob : {&plain.titles, &plain.texts}) {
                    const char *at = blob->data();
                    const char *end = at + blob->size();
                    while (const void *found = memmem(at, size_t(end - at), query, length)) {
                        ++hits;
                        at = static_cast<const char *>(found) + 1;
                    }
                }
                benchmark::DoNotOptimize(hits);
            }));
        }
    }
    report("search p95, 4x corpus", percentile95(searches), "plain memory scan of the text, p95", percentile95(scans),
           "<= 5 ms", percentile95(searches) <= 5.0);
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
        std::printf("%.3f\n", millisecondsOf([] { programLoad(LegalCorpus::builtInCorpusURL()); }));
        return 0;
    }
#ifdef QUILLMAR_BENCH_ANCHOR
    if (argc == 2 && std::strcmp(argv[1], "--fresh-anchor") == 0) {
        std::printf("%.3f\n", millisecondsOf([] {
            QFile in(LegalCorpus::builtInCorpusURL());
            in.open(QIODevice::ReadOnly);
            const PlainCorpus corpus = anchorLoad(in.readAll());
            benchmark::DoNotOptimize(corpus.texts.data());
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

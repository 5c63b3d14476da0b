// Loading the built-in law corpus (read, inflate, decode, index) and searching it.

#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/SearchIndex.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

void BuildIndex(benchmark::State &state)
{
    const LegalCorpusFile corpus = LegalCorpusFile::decode(LegalCorpus::inflate(builtInFile()).value_or(QByteArray()));
    for (auto _ : state) {
        SearchIndex index(corpus.laws);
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

} // namespace

BENCHMARK(Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

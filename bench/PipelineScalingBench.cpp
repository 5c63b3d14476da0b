// The whole deterministic text pipeline, in the controller's order, on dictations of 1,000 to
// 50,000 words: a mixed file note, and one long dictation of spoken figures. Both must grow
// linearly (the reported big-O and its RMS say how well a line fits).

#include "app/DictationPasses.h"
#include "legal/LegalCorpus.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// About 90 words of a file note with spoken punctuation, a correction, a text block, law
// references (spoken and as an insert command), figures as words, dates, a file number and an
// address.
const QStringList &noteWords()
{
    static const QStringList words = QStringLiteral(
        "baustein aktenvermerk heute fand ein hausbesuch bei frau schneider statt punkt "
        "nach paragraph achtzehnhundertvierzehn absatz eins bgb wurde die betreuung eingerichtet punkt "
        "die kontonummer lautet eins zwei drei vier fünf sechs sieben acht neun null punkt "
        "füge paragraph eintausendachthundertfünfzehn bgb ein neuer absatz "
        "der termin ist am 3. märz 2026 um 10:30 uhr komma das aktenzeichen lautet xvii 1234 2024 punkt "
        "die miete beträgt siebenhundertfünfzig euro streiche das achthundert euro punkt "
        "weitere informationen unter www punkt betreuungsgericht punkt de punkt "
        "äh also sie war mit dem ergebnis einverstanden punkt neuer absatz "
        "zwei drei sieben neun elf dreizehn siebzehn neunzehn dreiundzwanzig sind die nummern der belege punkt")
        .split(QLatin1Char(' '));
    return words;
}

QString dictationOf(qsizetype count, const QStringList &unit)
{
    QStringList words;
    words.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        words.append(unit[i % unit.size()]);
    return words.join(QLatin1Char(' '));
}

LegalCorpus &corpus()
{
    static LegalCorpus *instance = [] {
        auto *built = new LegalCorpus(LegalCorpus::Locations{QString(), LegalCorpus::builtInCorpusPath()});
        built->loadIfNeeded();
        return built;
    }();
    return *instance;
}

const QDateTime &now()
{
    static const QDateTime at(QDate(2026, 3, 5), QTime(9, 7));
    return at;
}

void run(benchmark::State &state, const QString &dictation)
{
    EffectiveStyle fileNote;
    fileNote.style = WritingStyle::aktenstil;
    DictationPasses::Inputs inputs;
    inputs.textBlocks = TextBlock::builtIn();
    inputs.now = now();
    inputs.corpus = &corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationPasses::run(dictation, fileNote, inputs));
    state.SetComplexityN(state.range(0));
    // Shown with the unit "s": seconds per million words, that is microseconds per word.
    state.counters["us_per_word"] = benchmark::Counter(double(state.range(0)) / 1e6,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}

void BM_FileNote(benchmark::State &state)
{
    run(state, dictationOf(state.range(0), noteWords()));
}

void BM_SpokenFigures(benchmark::State &state)
{
    static const QStringList figures = QStringLiteral("eins zwei siebzehn hundert dreiundvierzig null acht").split(QLatin1Char(' '));
    run(state, dictationOf(state.range(0), figures));
}

void BM_SameFigure(benchmark::State &state)
{
    run(state, dictationOf(state.range(0), {QStringLiteral("eins")}));
}

void words(benchmark::internal::Benchmark *b)
{
    for (const int n : {1'000, 2'000, 5'000, 10'000, 20'000, 50'000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_FileNote)->Apply(words);
BENCHMARK(BM_SpokenFigures)->Apply(words);
BENCHMARK(BM_SameFigure)->Apply(words);

} // namespace

BENCHMARK_MAIN();

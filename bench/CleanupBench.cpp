#include "app/DictationPasses.h"
#include "legal/LegalCorpus.h"
#include "text/DictationCommands.h"
#include "text/RuleBasedEnhancer.h"
#include "text/TextBlock.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

// A raw transcript of a file note as a guardian dictates it: about 300 words with hesitations,
// hedges, sentence openers, stutters, self-corrections and spoken punctuation.
const QString &dictation()
{
    static const QString text = QStringLiteral(
        "ähm also heute fand ein hausbesuch bei frau gerda schneider statt punkt anwesend waren die betreute "
        "komma ihre tochter und die unterzeichnende betreuerin punkt frau schneider wirkte zunächst äh etwas "
        "unruhig komma beruhigte sich aber im laufe des gesprächs punkt neuer absatz okay es wurde über die "
        "bevorstehende anhörung beim amtsgericht gesprochen punkt der termin ist am montag nein am dienstag "
        "um 10:30 uhr angesetzt punkt frau schneider hat die ladung erhalten und versteht sozusagen komma "
        "worum es geht punkt sie möchte von ihrer tochter begleitet werden punkt die tochter wird sie sie "
        "begleiten punkt neuer absatz zur gesundheitlichen situation doppelpunkt der hausarzt hat hat eine "
        "neue medikation verordnet punkt die pflegekasse hat den antrag auf pflegegrad 3 quasi bewilligt "
        "punkt der monatliche betrag beläuft sich auf 1.500,50 euro punkt frau schneider ist mit der "
        "versorgung durch den ambulanten pflegedienst zufrieden punkt hm der pflegedienst kommt zweimal "
        "täglich punkt neuer absatz zur wohnsituation doppelpunkt die wohnung ist sauber und aufgeräumt "
        "punkt der kühlschrank war ausreichend gefüllt punkt frau schneider äußerte den wunsch komma so "
        "lange wie möglich in ihrer wohnung zu bleiben punkt ein umzug in ein pflegeheim ist derzeit "
        "gewissermaßen nicht erforderlich punkt neuer absatz nun zur vermögenssorge doppelpunkt die rente "
        "wurde pünktlich überwiesen punkt die miete und die nebenkosten wurden per dauerauftrag bezahlt "
        "punkt für die anschaffung eines neuen rollators wurde ein kostenvoranschlag eingeholt punkt der "
        "punkt ist noch offen punkt weitere informationen finden sich unter www.betreuungsgericht.de punkt "
        "neuer absatz als nächster schritt wird ein gespräch mit dem sozialdienst vereinbart punkt die "
        "nächste rechnungslegung ist bis zum 31. dezember 2026 fällig punkt fragen der betreuten wurden "
        "beantwortet punkt sie war mit dem ergebnis des gesprächs einverstanden punkt der nächste "
        "hausbesuch ist in etwa vier korrektur in etwa fünf wochen geplant punkt tja eine kopie dieses "
        "vermerks geht an die akte punkt mit freundlichen grüßen komma anna beispiel komma berufsbetreuerin");
    return text;
}

// The clean-up alone, as the coordinator's fallback runs it on an untouched transcript.
void BM_RuleBasedCleanUp(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RuleBasedEnhancer::cleanUp(dictation()));
}
BENCHMARK(BM_RuleBasedCleanUp)->Unit(benchmark::kMicrosecond);

// The pipeline's order: spoken commands, then the clean-up of their result.
void BM_CommandsThenCleanUp(benchmark::State &state)
{
    for (auto _ : state) {
        const QString commands = DictationCommands::apply(dictation(), DictationCommands::Mode::prose).text;
        benchmark::DoNotOptimize(RuleBasedEnhancer::cleanUp(commands));
    }
}
BENCHMARK(BM_CommandsThenCleanUp)->Unit(benchmark::kMicrosecond);

// The dictation's own pass sequence for a file note, the clean-up included.
void BM_FileNotePipelineWithCleanUp(benchmark::State &state)
{
    const EffectiveStyle fileNote{WritingStyle::aktenstil, false, QStringLiteral("Bench"), false};
    const DictationPasses::Inputs inputs{
        .commandsEnabled = true,
        .cleanupMode = CleanupMode::rules,
        .textBlocks = TextBlock::builtIn(),
        .now = QDateTime(QDate(2026, 3, 5), QTime(9, 7)),
        .corpus = &LegalCorpus::shared(),
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationPasses::run(dictation(), fileNote, inputs));
}
BENCHMARK(BM_FileNotePipelineWithCleanUp)->Unit(benchmark::kMicrosecond);

// What the pipeline waits for: the clean-up on the thread pool, awaited from the main thread.
void BM_AwaitedCleanUp(benchmark::State &state)
{
    RuleBasedEnhancer enhancer;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QCoro::waitFor(enhancer.enhance(dictation(), DictationLanguage::german, WritingStyle::aktenstil)));
}
BENCHMARK(BM_AwaitedCleanUp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Awaiting needs an event loop on this thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

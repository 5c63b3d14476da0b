#include "app/DictationPasses.h"
#include "legal/LegalCorpus.h"
#include "text/DictationCommands.h"
#include "text/DictationPreprocessor.h"
#include "text/LegalFormatting.h"
#include "text/TextBlock.h"
#include "text/TextBlockExpander.h"
#include "text/URLFormatting.h"

#include <benchmark/benchmark.h>

namespace {

// A raw transcript of a file note as a guardian dictates it: about 300 words with spoken
// punctuation, a deleted sentence, a text block, dates, a file number and a web address.
const QString &dictation()
{
    static const QString text = QStringLiteral(
        "baustein aktenvermerk heute fand ein hausbesuch bei frau gerda schneider statt punkt anwesend waren "
        "die betreute komma ihre tochter und die unterzeichnende betreuerin punkt frau schneider wirkte "
        "zunächst etwas unruhig komma beruhigte sich aber im laufe des gesprächs punkt neuer absatz "
        "es wurde über die bevorstehende anhörung beim amtsgericht gesprochen punkt der termin ist am "
        "3. märz 2026 um 10:30 uhr angesetzt punkt das aktenzeichen lautet aktenzeichen xvii 1234 2024 punkt "
        "frau schneider hat die ladung erhalten und versteht komma worum es geht punkt sie möchte von ihrer "
        "tochter begleitet werden punkt das ist leider nicht möglich streiche das die tochter wird sie "
        "begleiten punkt neuer absatz zur gesundheitlichen situation doppelpunkt der hausarzt hat am "
        "15 januar 2026 eine neue medikation verordnet punkt die pflegekasse hat den antrag auf "
        "pflegegrad 3 mit bescheid vom 1.2.2026 bewilligt punkt der monatliche betrag beläuft sich auf "
        "1.500,50 € punkt frau schneider ist mit der versorgung durch den ambulanten pflegedienst "
        "zufrieden punkt klammer auf der pflegedienst kommt zweimal täglich klammer zu punkt neuer absatz "
        "zur wohnsituation doppelpunkt die wohnung ist sauber und aufgeräumt punkt der kühlschrank war "
        "ausreichend gefüllt punkt frau schneider äußerte den wunsch komma so lange wie möglich in ihrer "
        "wohnung zu bleiben punkt ein umzug in ein pflegeheim ist derzeit nicht erforderlich punkt "
        "neuer absatz zur vermögenssorge doppelpunkt die rente wurde pünktlich überwiesen punkt die miete "
        "und die nebenkosten wurden per dauerauftrag bezahlt punkt für die anschaffung eines neuen "
        "rollators wurde ein kostenvoranschlag eingeholt punkt weitere informationen finden sich unter "
        "www punkt betreuungsgericht punkt de punkt neuer absatz als nächster schritt wird ein gespräch mit "
        "dem sozialdienst vereinbart punkt die nächste rechnungslegung ist bis zum 31. dezember 2026 "
        "fällig punkt fragen der betreuten wurden beantwortet punkt sie war mit dem ergebnis des "
        "gesprächs einverstanden punkt der nächste hausbesuch ist in etwa vier wochen geplant punkt "
        "eine kopie dieses vermerks geht an die akte mit dem gesch.-nr. iii 77 23 punkt neuer absatz "
        "baustein grußformel anna beispiel komma berufsbetreuerin");
    return text;
}

const QDateTime &now()
{
    static const QDateTime at(QDate(2026, 3, 5), QTime(9, 7));
    return at;
}

// The dictation's own pass sequence for a file note, without the rule clean-up (CleanupBench has
// the sequence with it).
DictationPasses::Outcome runPipeline(const QString &raw)
{
    static const EffectiveStyle fileNote{WritingStyle::aktenstil, false, QStringLiteral("Bench"), false};
    const DictationPasses::Inputs inputs{
        .commandsEnabled = true,
        .cleanupMode = CleanupMode::none,
        .textBlocks = TextBlock::builtIn(),
        .now = now(),
        .corpus = &LegalCorpus::shared(),
    };
    return DictationPasses::run(raw, fileNote, inputs);
}

void BM_FileNotePipeline(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runPipeline(dictation()));
}
BENCHMARK(BM_FileNotePipeline)->Unit(benchmark::kMicrosecond);

void BM_SpokenCommands(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationCommands::apply(dictation(), DictationCommands::Mode::prose));
}
BENCHMARK(BM_SpokenCommands)->Unit(benchmark::kMicrosecond);

void BM_SpokenPunctuation(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationPreprocessor::applySpokenPunctuation(dictation()));
}
BENCHMARK(BM_SpokenPunctuation)->Unit(benchmark::kMicrosecond);

void BM_TextBlocks(benchmark::State &state)
{
    const QList<TextBlock> blocks = TextBlock::builtIn();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextBlockExpander::expand(dictation(), blocks, now()));
}
BENCHMARK(BM_TextBlocks)->Unit(benchmark::kMicrosecond);

void BM_LegalFormatting(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LegalFormatting::apply(dictation()));
}
BENCHMARK(BM_LegalFormatting)->Unit(benchmark::kMicrosecond);

void BM_WebAddresses(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(URLFormatting::compactURLs(dictation()));
}
BENCHMARK(BM_WebAddresses)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The text pipeline of one file note, measured beside anchors in the same run: the whole pass
// sequence as the program runs it against a naive chain of Qt pattern passes, and the clean-up
// alone against a naive pattern clean-up. Batches of both alternate so that a noisy machine slows
// both alike; the medians and their ratio are printed with the machine's load.

#include "app/DictationPasses.h"
#include "legal/LegalCorpus.h"
#include "legal/SpokenLawReference.h"
#include "text/DictationCommands.h"
#include "text/EffectiveStyle.h"
#include "text/LegalFormatting.h"
#include "text/RuleBasedEnhancer.h"
#include "text/TextBlock.h"
#include "text/TextBlockExpander.h"
#include "text/URLFormatting.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A file note as a guardian dictates it, 327 words: spoken punctuation and paragraphs, two text
// blocks, a deleted sentence, hesitations, stutters, a self-correction, spoken law references,
// dates, file numbers and a web address.
const QString &dictation()
{
    static const QString text = QStringLiteral(
        "baustein aktenvermerk ähm heute fand ein hausbesuch bei frau gerda schneider statt punkt anwesend waren "
        "die betreute komma ihre tochter und die unterzeichnende betreuerin punkt frau schneider wirkte "
        "zunächst äh etwas unruhig komma beruhigte sich aber im laufe des gesprächs punkt neuer absatz "
        "es wurde über die bevorstehende anhörung beim amtsgericht gesprochen punkt der termin ist am "
        "3. märz 2026 um 10:30 uhr angesetzt punkt das aktenzeichen lautet aktenzeichen xvii 1234 2024 punkt "
        "frau schneider hat die ladung erhalten und versteht sozusagen komma worum es geht punkt sie möchte von "
        "ihrer tochter begleitet werden punkt das ist leider nicht möglich streiche das die tochter wird sie sie "
        "begleiten punkt neuer absatz zur gesundheitlichen situation doppelpunkt der hausarzt hat hat am "
        "15 januar 2026 eine neue medikation verordnet punkt die pflegekasse hat den antrag auf "
        "pflegegrad 3 mit bescheid vom 1.2.2026 bewilligt punkt der monatliche betrag beläuft sich auf "
        "1.500,50 € punkt frau schneider ist mit der versorgung durch den ambulanten pflegedienst "
        "zufrieden punkt klammer auf der pflegedienst kommt zweimal täglich klammer zu punkt neuer absatz "
        "zur wohnsituation doppelpunkt die wohnung ist sauber und aufgeräumt punkt der kühlschrank war "
        "ausreichend gefüllt punkt frau schneider äußerte den wunsch komma so lange wie möglich in ihrer "
        "wohnung zu bleiben punkt ein umzug in ein pflegeheim ist nach paragraph 1831 bgb derzeit nicht "
        "erforderlich punkt neuer absatz zur vermögenssorge doppelpunkt die rente wurde pünktlich überwiesen "
        "punkt die miete und die nebenkosten wurden per dauerauftrag bezahlt punkt für die anschaffung eines "
        "neuen rollators wurde ein kostenvoranschlag eingeholt punkt eine genehmigung nach paragraph "
        "achtzehnhundertachtundvierzig bgb ist nicht nötig punkt weitere informationen finden sich unter "
        "www punkt betreuungsgericht punkt de punkt neuer absatz als nächster schritt wird ein gespräch mit "
        "dem sozialdienst vereinbart punkt die nächste rechnungslegung ist bis zum 31. dezember 2026 "
        "fällig punkt fragen der betreuten wurden beantwortet punkt sie war mit dem ergebnis des "
        "gesprächs einverstanden punkt der nächste hausbesuch ist in etwa vier korrektur in etwa fünf wochen "
        "geplant punkt eine kopie dieses vermerks geht an die akte mit dem gesch.-nr. iii 77 23 punkt neuer "
        "absatz baustein grußformel anna beispiel komma berufsbetreuerin");
    return text;
}

const QDateTime &now()
{
    static const QDateTime at(QDate(2026, 3, 5), QTime(9, 7));
    return at;
}

// The program's one pass sequence for a dictation into a letter-writing program: file-note style,
// rule-based clean-up, the built-in blocks.
QString programPipeline(const QString &raw, LegalCorpus &corpus, const QList<TextBlock> &blocks)
{
    static const EffectiveStyle fileNote{WritingStyle::aktenstil, false, QStringLiteral("Bench"), false};
    const DictationPasses::Inputs inputs{
        .commandsEnabled = true,
        .cleanupMode = CleanupMode::rules,
        .textBlocks = blocks,
        .now = now(),
        .corpus = &corpus,
    };
    return DictationPasses::run(raw, fileNote, inputs).text;
}

struct Replacement {
    QRegularExpression pattern;
    QString replacement;
};

// Unicode properties make every \b, \w and \s look up the character's class, which slows PCRE
// by half or more; the chain is measured both ways, so that neither flatters the program.
Replacement rule(const QString &pattern, const QString &replacement, bool unicode = true)
{
    return {QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption
                                            | (unicode ? QRegularExpression::UseUnicodePropertiesOption
                                                       : QRegularExpression::NoPatternOption)),
            replacement};
}

QString capitalizeAfterSentenceEnds(QString text, bool unicode = true)
{
    static const QRegularExpression withProperties(QStringLiteral(R"((?:^|[.!?\n]\s*)(\p{Ll}))"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression plain(QStringLiteral(R"((?:^|[.!?\n]\s*)(\p{Ll}))"));
    QRegularExpressionMatchIterator it = (unicode ? withProperties : plain).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text[m.capturedStart(1)] = text[m.capturedStart(1)].toUpper();
    }
    return text;
}

QString applyAll(QString text, const std::vector<Replacement> &rules)
{
    for (const Replacement &r : rules)
        text.replace(r.pattern, r.replacement);
    return text;
}

// The anchor: the same job as a plain chain of Qt pattern replacements, one per rule.
std::vector<Replacement> chainRules(bool unicode)
{
    const auto rule = [unicode](const QString &pattern, const QString &replacement) {
        return ::rule(pattern, replacement, unicode);
    };
    {
        std::vector<Replacement> out = {
            rule(QStringLiteral(R"([^.!?]*\bstreiche das\b\s*)"), QString()),
            rule(QStringLiteral(R"(\s*\bneuer absatz\b\s*)"), QStringLiteral("\n\n")),
            rule(QStringLiteral(R"(\s*\bneue zeile\b\s*)"), QStringLiteral("\n")),
            rule(QStringLiteral(R"(\bklammer auf\b\s*)"), QStringLiteral("(")),
            rule(QStringLiteral(R"(\s*\bklammer zu\b)"), QStringLiteral(")")),
            rule(QStringLiteral(R"(\s*\bdoppelpunkt\b)"), QStringLiteral(":")),
            rule(QStringLiteral(R"(\s*\bfragezeichen\b)"), QStringLiteral("?")),
            rule(QStringLiteral(R"(\s*\bausrufezeichen\b)"), QStringLiteral("!")),
            rule(QStringLiteral(R"(\s*\bkomma\b)"), QStringLiteral(",")),
            rule(QStringLiteral(R"(\s*\bpunkt\b)"), QStringLiteral(".")),
            rule(QStringLiteral(R"(\bbaustein aktenvermerk\b\s*)"),
                 QStringLiteral("Aktenvermerk vom 05.03.2026, 09:07 Uhr\n\n")),
            rule(QStringLiteral(R"(\bbaustein grußformel\b\s*)"), QStringLiteral("Mit freundlichen Grüßen\n\n")),
            rule(QStringLiteral(R"(\bparagraph (\d+) bgb\b)"), QStringLiteral("§ \\1 BGB")),
            rule(QStringLiteral(R"(\bparagraph achtzehnhundertachtundvierzig bgb\b)"), QStringLiteral("§ 1848 BGB")),
            rule(QStringLiteral(R"(\b(\d)\.(\d{1,2})\.(\d{4})\b)"), QStringLiteral("0\\1.\\2.\\3")),
            rule(QStringLiteral(R"(\b(aktenzeichen|gesch\.-nr\.)\s+(\w+)\s+(\d+)\s+(\d{2,4})\b)"),
                 QStringLiteral("\\1 \\2 \\3/\\4")),
            rule(QStringLiteral(R"(\bwww\s*\.\s*(\w+)\s*\.\s*(\w+)\b)"), QStringLiteral("www.\\1.\\2")),
            rule(QStringLiteral(R"(\s+([,.;:!?]))"), QStringLiteral("\\1")),
            rule(QStringLiteral(R"(([,;:!?])(?=\p{L}))"), QStringLiteral("\\1 ")),
            rule(QStringLiteral(R"(\(\s+)"), QStringLiteral("(")),
            rule(QStringLiteral(R"(\s+\))"), QStringLiteral(")")),
            rule(QStringLiteral(R"([ \t]{2,})"), QStringLiteral(" ")),
            rule(QStringLiteral(R"(\n[ \t]+)"), QStringLiteral("\n")),
        };
        const char *months[] = {"januar", "februar", "märz",   "april",   "mai",      "juni",
                                "juli",   "august",  "september", "oktober", "november", "dezember"};
        for (int m = 0; m < 12; ++m)
            out.push_back(rule(QStringLiteral(R"(\b(\d{1,2})\.?\s+)") + QString::fromUtf8(months[m])
                                   + QStringLiteral(R"(\s+(\d{4})\b)"),
                               QStringLiteral("\\1.%1.\\2").arg(m + 1, 2, 10, QLatin1Char('0'))));
        return out;
    }
}

QString naiveChain(const QString &raw)
{
    static const std::vector<Replacement> rules = chainRules(true);
    return capitalizeAfterSentenceEnds(applyAll(raw, rules).trimmed());
}

QString naiveChainWithoutUnicodeProperties(const QString &raw)
{
    static const std::vector<Replacement> rules = chainRules(false);
    return capitalizeAfterSentenceEnds(applyAll(raw, rules).trimmed(), false);
}

// The anchor of the clean-up: fillers, stutters, a self-correction, spacing and capitals, one Qt
// pattern replacement each.
QString naiveCleanUp(const QString &text)
{
    static const std::vector<Replacement> rules = {
        rule(QStringLiteral(R"(\b(?:ähm|ähem|äh|ehm|öhm|öh|hmm|hm|mhm|tja)\b,?[ \t]*)"), QString()),
        rule(QStringLiteral(R"(\b(?:sozusagen|gewissermaßen|quasi|halt eben|ja gut)\b,?[ \t]*)"), QString()),
        rule(QStringLiteral(R"((^|[.!?]\s+)(?:also|nun ja|nun|gut|okay|ok|ja also)\b,?\s*)"), QStringLiteral("\\1")),
        rule(QStringLiteral(R"(\b(\p{L}+)(\s+\1\b)+)"), QStringLiteral("\\1")),
        rule(QStringLiteral(R"(\b\p{L}+(?:\s+\p{L}+){0,2}\s+(?:nein|korrektur|vielmehr)\s+)"), QString()),
        rule(QStringLiteral(R"(\s+([,.;:!?]))"), QStringLiteral("\\1")),
        rule(QStringLiteral(R"(([,;:!?])(?=\p{L}))"), QStringLiteral("\\1 ")),
        rule(QStringLiteral(R"([ \t]{2,})"), QStringLiteral(" ")),
        rule(QStringLiteral(R"(([,.;:!?])\1+)"), QStringLiteral("\\1")),
        rule(QStringLiteral(R"( +\n)"), QStringLiteral("\n")),
    };
    QString out = capitalizeAfterSentenceEnds(applyAll(text, rules).trimmed());
    if (!out.isEmpty() && out.back().isLetterOrNumber())
        out += u'.';
    return out;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}

using Job = std::function<void()>;

double microseconds(const Job &job, int iterations)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        job();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / iterations;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of alternating batches of a measure and its anchor.
std::pair<double, double> measure(const Job &subject, const Job &anchor)
{
    constexpr int kBatches = 41;
    constexpr int kIterations = 25;
    for (int i = 0; i < 5; ++i) {
        subject();
        anchor();
    }
    std::vector<double> a;
    std::vector<double> b;
    for (int batch = 0; batch < kBatches; ++batch) {
        a.push_back(microseconds(subject, kIterations));
        b.push_back(microseconds(anchor, kIterations));
    }
    return {median(a), median(b)};
}

// A row without a goal of its own passes no `goal`. The load average is the machine's at the row.
void report(const char *name, std::pair<double, double> result, const char *anchor, const char *goal = nullptr,
            bool met = false)
{
    std::printf("%-40s %9.1f µs   %-36s %9.1f µs   ratio %5.2f   load %5.2f   goal %-10s %s\n", name, result.first,
                anchor, result.second, result.first / result.second, loadAverage(), goal ? goal : "-",
                goal ? (met ? "met" : "NOT met") : "");
}

} // namespace

int main(int argc, char **argv)
{
    // The log goes to a throw-away folder, not the user's.
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);

    LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusPath()});
    corpus.loadIfNeeded();
    const QList<TextBlock> blocks = TextBlock::builtIn();
    const QString commands = DictationCommands::apply(dictation(), DictationCommands::Mode::prose).text;
    QString sink;

    std::printf("load average before: %.2f (%s)\n", loadAverage(), qPrintable(QSysInfo::prettyProductName()));
    std::printf("%d words; program output:\n%s\n\n", int(dictation().split(u' ', Qt::SkipEmptyParts).size()),
                qPrintable(programPipeline(dictation(), corpus, blocks)));

    const auto pipeline = measure([&] { sink = programPipeline(dictation(), corpus, blocks); },
                                  [&] { sink = naiveChain(dictation()); });
    report("whole pipeline incl. clean-up", pipeline, "naive chain of Qt regex passes", "< 200 µs",
           pipeline.first < 200.0);
    const auto againstPlainChain = measure([&] { sink = programPipeline(dictation(), corpus, blocks); },
                                           [&] { sink = naiveChainWithoutUnicodeProperties(dictation()); });
    report("whole pipeline incl. clean-up", againstPlainChain, "the chain without Unicode properties");
    const auto withoutReferences = measure(
        [&] {
            QString text = DictationCommands::apply(dictation(), DictationCommands::Mode::prose).text;
            text = RuleBasedEnhancer::cleanUp(text);
            text = TextBlockExpander::expandForInsertion(text, blocks, now()).text;
            text = LegalFormatting::apply(text);
            sink = URLFormatting::compactURLs(text);
        },
        [&] { sink = naiveChain(dictation()); });
    report("  the other passes (no law references)", withoutReferences, "naive chain of Qt regex passes");
    // The share of the law references, which a pass of their own resolves against the corpus.
    const QString beforeReferences =
        TextBlockExpander::expandForInsertion(RuleBasedEnhancer::cleanUp(commands), blocks, now()).text;
    const auto references = measure([&] { sink = SpokenLawReference::process(beforeReferences, corpus); },
                                    [&] { sink = naiveChain(dictation()); });
    report("  of it: law references alone", references, "naive chain of Qt regex passes");
    const auto cleanUp = measure([&] { sink = RuleBasedEnhancer::cleanUp(commands); },
                                 [&] { sink = naiveCleanUp(commands); });
    report("clean-up alone", cleanUp, "naive regex clean-up");
    std::printf("load average after: %.2f\n", loadAverage());
    return 0;
}

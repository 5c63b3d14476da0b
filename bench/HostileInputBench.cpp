// Outside input built to be slow: law documents of long CDATA sections, comments, instructions,
// attribute values and crowded elements, release notes of entities, and long name lists. Each
// grows with its size in MB (or thousands of names); the time per MB staying flat is the point.

#include "app/AppSettings.h"
#include "legal/LegalXMLParser.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "settings/VocabularyTabModel.h"
#include "shell/update/UpdateController.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kMegabyte = 1024 * 1024;

QByteArray lawWith(const QByteArray &inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><dokumente><norm><metadaten><enbez>§ 1</enbez></metadaten>"
           "<textdaten><text><Content><P>a"
        + inside + "</P></Content></text></textdaten></norm></dokumente>";
}

// What fills the document, by the first argument.
QByteArray filling(int kind, qsizetype bytes)
{
    switch (kind) {
    case 0:
        return "<![CDATA[" + QByteArray(bytes, 'x') + "]]>";
    case 1:
        return "<!--" + QByteArray(bytes, 'x') + "-->";
    case 2:
        return "<?pi " + QByteArray(bytes, 'x') + "?>";
    case 3:
        return "<BR title=\"" + QByteArray(bytes, 'x') + "\"/>";
    default: {
        // Elements with as many attributes as a document may give one.
        QByteArray element = "<BR";
        for (int i = 0; i < 64; ++i)
            element += " a" + QByteArray::number(i) + "=\"\"";
        element += "/>";
        return element.repeated(bytes / element.size());
    }
    }
}

void LawDocument(benchmark::State &state)
{
    static const char *const kinds[] = {"CDATA", "comment", "instruction", "attribute value", "crowded elements"};
    const int kind = int(state.range(0));
    const QByteArray xml = lawWith(filling(kind, state.range(1) * kMegabyte));
    for (auto _ : state) {
        const LegalXMLParser::Result result = LegalXMLParser::parse(xml, {});
        benchmark::DoNotOptimize(result.sections.size());
    }
    state.SetLabel(kinds[kind]);
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(LawDocument)->ArgsProduct({{0, 1, 2, 3, 4}, {2, 8, 15}})->Unit(benchmark::kMillisecond);

void ReleaseNotesOfEntities(benchmark::State &state)
{
    const QString html = QStringLiteral("&amp;").repeated(state.range(0) * kMegabyte / 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateController::plainNotes(html).size());
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(ReleaseNotesOfEntities)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// A name list into an empty dictionary: reading its terms, then adding them in one change.
void NameListImport(benchmark::State &state)
{
    QByteArray list;
    for (int i = 0; i < state.range(0) * 1000; ++i)
        list += "Frau Name" + QByteArray::number(i) + ";Herr Name" + QByteArray::number(i) + "\n";
    for (auto _ : state) {
        MemorySettingsDomain domain;
        AppSettings settings(domain);
        benchmark::DoNotOptimize(settings.addUserTerms(VocabularyTabModel::terms(VocabularyTabModel::decode(list))));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2000);
}
BENCHMARK(NameListImport)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A list of the largest size read whose lines give no term (one letter each), so that every
// line is read: the splitting once over the text, not once per line.
void NameListOfShortLines(benchmark::State &state)
{
    const QByteArray list = QByteArray("x\n").repeated(state.range(0) * kMegabyte / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(VocabularyTabModel::terms(VocabularyTabModel::decode(list)).size());
    state.SetBytesProcessed(state.iterations() * list.size());
}
BENCHMARK(NameListOfShortLines)->Arg(1)->Arg(VocabularyTabModel::largestListBytes / kMegabyte)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

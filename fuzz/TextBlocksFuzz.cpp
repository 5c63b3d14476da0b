// Text blocks as the user writes them in the settings, called up in a dictation: the lines before
// the first empty line are blocks ("name<TAB>content", "\n" in a content a line feed), the rest
// the transcript; through every pass of the dictation.
#include "FuzzCorpus.h"

#include "app/DictationPasses.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    FuzzCorpus::small();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = FuzzSupport::text(data, size);
    const qsizetype split = input.indexOf(QStringLiteral("\n\n"));
    const QString blockLines = split < 0 ? input : input.left(split);
    const QString transcript = split < 0 ? input : input.mid(split + 2);
    QList<TextBlock> blocks;
    for (const QString &line : blockLines.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        TextBlock block;
        block.name = tab < 0 ? line : line.left(tab);
        block.content = tab < 0 ? QString() : line.mid(tab + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        blocks << block;
    }
    EffectiveStyle style;
    DictationPasses::Inputs inputs;
    inputs.textBlocks = blocks;
    inputs.now = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    inputs.corpus = &FuzzCorpus::small();
    const DictationPasses::Outcome outcome = DictationPasses::run(transcript, style, inputs);
    Q_UNUSED(outcome);
    // The same blocks as the settings store them and read them back.
    Q_UNUSED(TextBlock::decodeList(TextBlock::encodeList(blocks)));
    return 0;
}

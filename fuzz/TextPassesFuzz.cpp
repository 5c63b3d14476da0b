// A transcript through every deterministic text pass, in any mode; the run script lets inputs grow
// long, where a pass that is not linear freezes the dictation.
#include "FuzzCorpus.h"

#include "app/DictationPasses.h"
#include "legal/GermanNumberWords.h"
#include "text/InsertableText.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    FuzzCorpus::small();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the field, the clean-up, the style and whether commands are on.
    const std::uint8_t flags = data[0];
    const QString raw = FuzzSupport::text(data + 1, size - 1);
    EffectiveStyle style;
    style.compactText = (flags & 1) != 0;
    style.style = (flags & 4) == 0 ? WritingStyle::aktenstil : WritingStyle::neutral;
    DictationPasses::Inputs inputs;
    inputs.commandsEnabled = (flags & 8) == 0;
    inputs.cleanupMode = (flags & 2) == 0 ? CleanupMode::rules : CleanupMode::none;
    inputs.textBlocks = TextBlock::builtIn();
    inputs.now = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    LegalCorpus *corpus = &FuzzCorpus::small();
    inputs.corpus = corpus;
    const DictationPasses::Outcome outcome = DictationPasses::run(raw, style, inputs);
    const QString polished = DictationPasses::afterPolish(outcome.text, style, *corpus);
    // Whatever the transcript held, no control character leaves the passes.
    for (const QString &text : {outcome.text, polished}) {
        if (InsertableText::firstForbidden(text))
            __builtin_trap();
    }
    Q_UNUSED(GermanNumberWords::parseWord(raw.left(200)));
    return 0;
}

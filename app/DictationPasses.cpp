#include "app/DictationPasses.h"

#include "base/LogCategory.h"
#include "legal/SpokenLawReference.h"
#include "text/DictationCommands.h"
#include "text/InsertableText.h"
#include "text/LegalFormatting.h"
#include "text/RuleBasedEnhancer.h"
#include "text/TextBlockExpander.h"
#include "text/URLFormatting.h"

namespace DictationPasses {

namespace {

QString lawPasses(const QString &text, const EffectiveStyle &style, LegalCorpus &corpus)
{
    const QString referenced = SpokenLawReference::process(text, corpus);
    return style.style == WritingStyle::aktenstil ? LegalFormatting::apply(referenced) : referenced;
}

} // namespace

Outcome run(const QString &transcript, const EffectiveStyle &style, const Inputs &inputs)
{
    Q_ASSERT(inputs.corpus);
    Outcome outcome;
    QString text = transcript;

    if (inputs.commandsEnabled) {
        const DictationCommands::Outcome commands = DictationCommands::apply(text, style.textMode());
        outcome.appliedCommands = commands.appliedCommands;
        outcome.afterCommands = commands.text;
        if (commands.discardedEverything) {
            outcome.discarded = true;
            outcome.log.push_back({LogLine::Level::note, LogCategory::commands,
                                   QStringLiteral("Diktat auf Zuruf verworfen.")});
            return outcome;
        }
        if (!commands.appliedCommands.isEmpty())
            outcome.log.push_back({LogLine::Level::trace, LogCategory::commands,
                                   QStringLiteral("angewandt: ") + commands.appliedCommands.join(QStringLiteral(", "))});
        text = commands.text;
    }

    // Compact fields (search boxes) want the words as spoken, without sentence clean-up.
    if (inputs.cleanupMode != CleanupMode::none && !style.compactText) {
        try {
            text = RuleBasedEnhancer::cleanUp(text);
        } catch (const std::exception &) {
            // A failed clean-up keeps the text as the commands left it.
        }
        outcome.afterCleanup = text;
    }

    const TextBlockExpander::Outcome blocks =
        TextBlockExpander::expandForInsertion(text, inputs.textBlocks, inputs.now);
    text = blocks.text;
    if (!blocks.usedBlocks.isEmpty())
        outcome.log.push_back({LogLine::Level::note, LogCategory::blocks,
                               QStringLiteral("eingesetzt: ") + blocks.usedBlocks.join(QStringLiteral(", "))});

    // Blocks come before these passes, so an inserted block gets its references and addresses set too.
    text = lawPasses(text, style, *inputs.corpus);
    text = URLFormatting::looksLikeAddress(text, !style.compactText) ? URLFormatting::compactWholeText(text)
                                                                     : URLFormatting::compactURLs(text);
    // Whatever a block or a pass brought in: what leaves the passes may be inserted and stored.
    outcome.text = InsertableText::cleaned(text);
    return outcome;
}

QString afterPolish(const QString &polished, const EffectiveStyle &style, LegalCorpus &corpus)
{
    return InsertableText::cleaned(lawPasses(polished, style, corpus));
}

} // namespace DictationPasses

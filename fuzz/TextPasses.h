#pragma once

#include "legal/LegalCorpus.h"
#include "legal/SpokenLawReference.h"
#include "text/DictationCommands.h"
#include "text/LegalFormatting.h"
#include "text/RuleBasedEnhancer.h"
#include "text/TextBlock.h"
#include "text/TextBlockExpander.h"
#include "text/URLFormatting.h"

#include <QDateTime>

// The deterministic text passes of a dictation in the controller's order: commands, clean-up,
// text blocks, law references, file-note style, web addresses.
namespace TextPasses {

struct Choice {
    DictationCommands::Mode mode = DictationCommands::Mode::prose;
    bool cleanUp = true;
    bool aktenstil = true;
};

inline QString run(const QString &raw, LegalCorpus &corpus, const QDateTime &now, Choice choice = {})
{
    const DictationCommands::Outcome commands = DictationCommands::apply(raw, choice.mode);
    if (commands.discardedEverything)
        return {};
    QString text = commands.text;
    const bool compact = choice.mode == DictationCommands::Mode::compact;
    if (choice.cleanUp && !compact)
        text = RuleBasedEnhancer::cleanUp(text);
    text = TextBlockExpander::expand(text, TextBlock::builtIn(), now).text;
    text = SpokenLawReference::process(text, corpus);
    if (choice.aktenstil)
        text = LegalFormatting::apply(text);
    return URLFormatting::looksLikeAddress(text, !compact) ? URLFormatting::compactWholeText(text)
                                                           : URLFormatting::compactURLs(text);
}

} // namespace TextPasses

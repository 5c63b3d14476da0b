#include "legal/SpokenLawReference.h"

#include "legal/LegalCorpus.h"
#include "legal/SpokenLawParser.h"

namespace SpokenLawReference {

using namespace detail;

QString normalizeReferences(const QString &text)
{
    // Without a marker every token is kept, and the tokens join to the text they were split from.
    const QString nfc = toNfc(text);
    if (!mayHoldParagraphMarker(nfc))
        return nfc;
    const Words words(nfc);
    const Tokens &tokens = words.tokens();
    const qsizetype size = qsizetype(tokens.size());
    const NumberRuns runs(tokens);
    Joined out(nfc.size());
    qsizetype i = 0;
    while (i < size) {
        const Word &token = tokens[i];
        if (paragraphMarkers().contains(token.normalized)) {
            // An insert command left unresolved keeps its closing "ein" as a word.
            const bool afterInsertWord = i > 0 && isOpeningInsertWord(tokens[i - 1].normalized);
            const std::optional<ParsedReference> parsed =
                afterInsertWord ? parseCommandReference(tokens, runs, i, true)
                                : parseReference(tokens, runs, i, true, size);
            if (parsed) {
                out.appendReplacement(replacement(token, parsed->reference.formatted(), tokens[parsed->endIndex - 1]));
                i = parsed->endIndex;
                continue;
            }
        }
        out.append(token);
        ++i;
    }
    return out.take();
}

QString process(const QString &text, LegalCorpus &corpus)
{
    return normalizeReferences(applyInsertCommands(text, corpus));
}

QString process(const QString &text)
{
    return process(text, LegalCorpus::shared());
}

} // namespace SpokenLawReference

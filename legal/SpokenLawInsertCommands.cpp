#include "legal/SpokenLawReference.h"

#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "legal/SpokenLawParser.h"

namespace SpokenLawReference {

using namespace detail;

namespace {

std::optional<QString> lawText(const LawReference &reference, LegalCorpus &corpus)
{
    std::optional<LegalHit> hit;
    if (reference.law) {
        // A named law that lacks the section must not borrow the same number from another law.
        if (const std::optional<LegalSection> section = corpus.section(reference.sectionID, *reference.law))
            hit = LegalHit{*reference.law, *section};
    } else {
        hit = corpus.sectionInAnyLaw(reference.sectionID);
    }
    if (!hit)
        return std::nullopt;
    const LegalSection &section = hit->section;
    QString head = section.label;
    QString body = section.text;
    if (reference.absatz) {
        if (const std::optional<QString> part = absatzText(*reference.absatz, section.text)) {
            head = section.label + QStringLiteral(" Abs. ") + *reference.absatz;
            body = *part;
        } else {
            DiagnosticsLog::trace(kCategory, QStringLiteral("Absatz ") + *reference.absatz + QStringLiteral(" in ")
                                                 + section.label
                                                 + QStringLiteral(" nicht gefunden – ganzer Paragraph eingefügt."));
        }
    }
    QString result = head + QLatin1Char(' ') + hit->law;
    if (!section.title.isEmpty())
        result += QStringLiteral(" – ") + section.title;
    return result + QLatin1Char('\n') + body;
}

} // namespace

std::optional<QString> absatzText(const QString &n, const QString &text)
{
    const auto headNumber = [](const QString &line) -> std::optional<QString> {
        qsizetype i = 0;
        while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
            ++i;
        if (i >= line.size() || line[i] != QLatin1Char('('))
            return std::nullopt;
        const qsizetype digitsStart = ++i;
        while (i < line.size() && line[i].isNumber())
            ++i;
        if (i == digitsStart || i >= line.size() || line[i] != QLatin1Char(')'))
            return std::nullopt;
        return line.sliced(digitsStart, i - digitsStart);
    };
    QStringList taken;
    bool capturing = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const std::optional<QString> number = headNumber(line);
        if (number) {
            if (capturing)
                break;
            if (*number == n) {
                capturing = true;
                taken.append(line);
            }
            continue;
        }
        if (capturing)
            taken.append(line);
    }
    const QString joined = taken.join(QLatin1Char('\n')).trimmed();
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

QString applyInsertCommands(const QString &text, LegalCorpus &corpus)
{
    // Without a word that starts a command every token is kept, and the tokens join to the text.
    const QString nfc = toNfc(text);
    if (!mayHoldInsertWord(nfc))
        return nfc;
    const Words words(nfc);
    const Tokens &tokens = words.tokens();
    const NumberRuns runs(tokens);
    const qsizetype size = qsizetype(tokens.size());
    Joined out(nfc.size());
    const auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            out.append(tokens[k]);
    };
    qsizetype i = 0;
    while (i < size) {
        const Word &token = tokens[i];
        if (isOpeningInsertWord(token.normalized) && i + 1 < size) {
            const std::optional<ParsedReference> parsed = parseCommandReference(tokens, runs, i + 1, false);
            if (parsed && (parsed->hadMarker || parsed->reference.law) && parsed->endIndex < size
                && tokens[parsed->endIndex].normalized == QStringView(u"ein")) {
                if (const std::optional<QString> body = lawText(parsed->reference, corpus)) {
                    out.appendReplacement(replacement(token, *body, tokens[parsed->endIndex]));
                    i = parsed->endIndex + 1;
                    continue;
                }
            }
        }
        if (runs.isNumberWord(i)) {
            // "… bgb einfügen" after a run of number words: what follows the run is the same from
            // each of its words, so it is read once; then the longest run naming a section wins.
            const qsizetype runEnd = runs.runEnd(i);
            LawReference tail;
            qsizetype index = runEnd;
            qsizetype lawStart = runEnd;
            parseAfterNumber(tokens, runs, index, size, tail, &lawStart);
            if (!tail.law || index >= size || !isClosingInsertWord(tokens[index].normalized)) {
                // No word before the law can start a command either: each would end here too.
                keep(i, lawStart);
                i = lawStart;
                continue;
            }
            bool inserted = false;
            for (qsizetype start = i; start < runEnd && !inserted; ++start) {
                // Digits written out one per word: no statute numbers a section that long.
                if (!runs.hasLargeValue(start, runEnd) && runs.writtenWidth(start, runEnd) > kLongestSectionNumber)
                    continue;
                const std::optional<QString> digits = runs.digits(start, runEnd);
                if (!digits)
                    continue;
                LawReference reference = tail;
                reference.sectionID = *digits + tail.sectionID;
                if (const std::optional<QString> body = lawText(reference, corpus)) {
                    keep(i, start);
                    out.appendReplacement(replacement(tokens[start], *body, tokens[index]));
                    i = index + 1;
                    inserted = true;
                }
            }
            if (inserted)
                continue;
            keep(i, runEnd);
            i = runEnd;
            continue;
        }
        if (paragraphMarkers().contains(token.normalized) || isAllNumbers(token.normalized)) {
            const std::optional<ParsedReference> parsed = parseReference(tokens, runs, i, false, size);
            if (parsed && (parsed->hadMarker || parsed->reference.law) && parsed->endIndex < size
                && isClosingInsertWord(tokens[parsed->endIndex].normalized)) {
                if (const std::optional<QString> body = lawText(parsed->reference, corpus)) {
                    out.appendReplacement(replacement(token, *body, tokens[parsed->endIndex]));
                    i = parsed->endIndex + 1;
                    continue;
                }
            }
        }
        out.append(token);
        ++i;
    }
    return out.take();
}

} // namespace SpokenLawReference

#include "text/TextBlockExpander.h"

#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <QLocale>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace TextBlockExpander {

namespace {

// Views into the normalised transcript, which outlives them.
struct Token {
    QStringView gap;
    QStringView word;
};

struct Match {
    QString name;
    QString content;
    qsizetype next = 0;
};

bool isTrigger(QStringView word)
{
    // Trimming only shortens a word, and the shortest trigger has seven letters.
    if (word.size() < 7)
        return false;
    const QStringView trimmed = trimWordKeyCharacters(word);
    const bool ascii = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        // Of the characters beyond ASCII only the Kelvin sign lowers to an ASCII letter, so any
        // other one keeps the word from being a trigger.
        if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() >= 0x80 && c != u'\u212A'; }))
            return false;
        const QString key = trimmed.toString().toLower();
        return key == u"baustein" || key == u"textbaustein" || key == u"vorlage";
    }
    // For ASCII, a case-insensitive comparison is the same as comparing the lower-cased key, and
    // only words of the same length can be equal.
    static constexpr QStringView triggers[] = {u"baustein", u"textbaustein", u"vorlage"};
    for (const QStringView trigger : triggers) {
        if (trimmed.size() == trigger.size() && trimmed.compare(trigger, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList nameWords(const QString &name)
{
    return name.split(u' ', Qt::SkipEmptyParts);
}

QList<Token> tokenize(const QString &text)
{
    QList<Token> tokens;
    for (const WordSpan &span : wordSpans(text)) {
        tokens.append({QStringView(text).mid(span.gapStart, span.wordStart - span.gapStart),
                       QStringView(text).mid(span.wordStart, span.wordEnd - span.wordStart)});
    }
    return tokens;
}

std::optional<Match> matchBlock(const QList<const TextBlock *> &blocks, const QList<Token> &tokens, qsizetype trigger)
{
    for (const TextBlock *block : blocks) {
        const QStringList words = nameWords(toNfc(block->name));
        if (words.isEmpty())
            continue;
        if (trigger + words.size() >= tokens.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < words.size() && same; ++k)
            same = wordKey(tokens[trigger + 1 + k].word) == wordKey(words[k]);
        if (same)
            return Match{block->name, block->content, trigger + 1 + words.size()};
    }
    return std::nullopt;
}

} // namespace

const QStringList &placeholders()
{
    static const QStringList list = {QStringLiteral("{Datum}"), QStringLiteral("{Uhrzeit}"),
                                     QStringLiteral("{Wochentag}"), QStringLiteral("{Jahr}")};
    return list;
}

QString fillPlaceholders(const QString &content, const QDateTime &now)
{
    // Every placeholder begins with a brace; most blocks hold none, and the local time costs a
    // look at the time zone.
    if (!content.contains(u'{'))
        return content;
    const QDateTime local = now.toLocalTime();
    const QDate date = local.date().isValid() ? local.date() : QDate(2000, 1, 1);
    const QTime time = local.time().isValid() ? local.time() : QTime(0, 0);
    // Only the placeholders that the content holds are worked out: the day name costs a locale.
    const auto value = [&](qsizetype k) {
        switch (k) {
        case 0:
            return QString::asprintf("%02d.%02d.%04d", date.day(), date.month(), date.year());
        case 1:
            return QString::asprintf("%02d:%02d", time.hour(), time.minute());
        case 2:
            return QLocale(QLocale::German, QLocale::Germany).dayName(date.dayOfWeek(), QLocale::LongFormat);
        default:
            return QString::number(date.year());
        }
    };
    QString out = content;
    for (qsizetype k = 0; k < placeholders().size(); ++k) {
        if (out.contains(placeholders()[k], Qt::CaseInsensitive))
            out.replace(placeholders()[k], value(k), Qt::CaseInsensitive);
    }
    return out;
}

namespace {

Outcome expandMarkingEnds(const QString &text, const QList<TextBlock> &blocks, const QDateTime &now,
                          QList<qsizetype> &blockEnds)
{
    if (blocks.isEmpty())
        return {text, {}};

    const QString normalized = toNfc(text);
    // A block needs its trigger word, and each trigger holds one of these in ASCII letters.
    const QString folded = foldedUnits(normalized);
    if (!holds(folded, u"baustein") && !holds(folded, u"vorlage")) {
        const QList<WordSpan> spans = wordSpans(normalized);
        if (spans.isEmpty())
            return {};
        return {normalized.left(spans.constLast().wordEnd), {}};
    }

    // A longer name is tried before a shorter one that it begins with; equal lengths keep the user's order.
    std::vector<std::pair<qsizetype, const TextBlock *>> byLength;
    byLength.reserve(blocks.size());
    for (const TextBlock &block : blocks)
        byLength.emplace_back(nameWords(block.name).size(), &block);
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<const TextBlock *> sorted;
    sorted.reserve(blocks.size());
    for (const auto &entry : byLength)
        sorted.append(entry.second);

    const QList<Token> tokens = tokenize(normalized);
    if (tokens.isEmpty())
        return {};

    Outcome outcome;
    outcome.text.reserve(text.size() + 64);
    // Ordinary words follow each other without a break in the text, so they are copied as one run.
    const QChar *runStart = nullptr;
    const QChar *runEnd = nullptr;
    const auto flush = [&] {
        if (runStart)
            outcome.text += QStringView(runStart, runEnd);
        runStart = nullptr;
    };
    qsizetype i = 0;
    while (i < tokens.size()) {
        if (isTrigger(tokens[i].word)) {
            if (const std::optional<Match> match = matchBlock(sorted, tokens, i)) {
                flush();
                if (!outcome.text.isEmpty() && !outcome.text.endsWith(u'\n') && !outcome.text.endsWith(u' '))
                    outcome.text += u' ';
                outcome.text += fillPlaceholders(match->content, now);
                outcome.usedBlocks.append(match->name);
                blockEnds.append(outcome.text.size());
                i = match->next;
                continue;
            }
        }
        if (!runStart)
            runStart = tokens[i].gap.data();
        runEnd = tokens[i].word.data() + tokens[i].word.size();
        ++i;
    }
    flush();
    return outcome;
}

// After a block that ends in a line break, the blanks dictated before the next word would start
// the line; after a block that ends a sentence, the next word begins the next one. Every block's
// edits are found in the text as it stands (the blanks taken out are spaces either way), then the
// text is copied once without the blanks and with the capitals.
QString joinedAfterBlocks(const QString &text, const QList<qsizetype> &blockEnds)
{
    struct Range {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    // Both rise with the block ends: the blanks after a line break, and the letters to raise.
    QList<Range> blanks;
    QList<Range> capitals;
    for (const qsizetype end : blockEnds) {
        if (end <= 0 || end > text.size())
            continue;
        qsizetype last = end;
        while (last > 0 && isHorizontalSpace(text.at(last - 1)))
            --last;
        if (last == 0)
            continue;
        const QChar mark = text.at(last - 1);
        if (mark == u'\n') {
            qsizetype after = end;
            while (after < text.size() && isHorizontalSpace(text.at(after)))
                ++after;
            if (after > end)
                blanks.append({end, after});
        }
        if (mark != u'\n' && mark != u'.' && mark != u'!' && mark != u'?')
            continue;
        qsizetype next = end;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        if (next >= text.size())
            continue;
        const qsizetype width = text.at(next).isHighSurrogate() && next + 1 < text.size() ? 2 : 1;
        const char32_t letter = QStringView(text).sliced(next, width).toUcs4().value(0);
        if (letter != 0 && QChar::isLetter(letter))
            capitals.append({next, next + width});
    }
    if (blanks.isEmpty() && capitals.isEmpty())
        return text;
    // A letter to raise is never blank, so the two never overlap; blocks meeting at one place
    // give the same range twice.
    QString out;
    out.reserve(text.size() + 8);
    const QStringView source(text);
    qsizetype copied = 0;
    qsizetype b = 0;
    qsizetype c = 0;
    while (b < blanks.size() || c < capitals.size()) {
        const bool blank = c == capitals.size() || (b < blanks.size() && blanks[b].from < capitals[c].from);
        const Range range = blank ? blanks[b++] : capitals[c++];
        if (range.to <= copied)
            continue;
        const qsizetype from = std::max(copied, range.from);
        out += source.sliced(copied, from - copied);
        if (!blank)
            out += source.sliced(from, range.to - from).toString().toUpper();
        copied = range.to;
    }
    out += source.sliced(copied);
    return out;
}

} // namespace

Outcome expand(const QString &text, const QList<TextBlock> &blocks, const QDateTime &now)
{
    QList<qsizetype> blockEnds;
    return expandMarkingEnds(text, blocks, now, blockEnds);
}

Outcome expandForInsertion(const QString &text, const QList<TextBlock> &blocks, const QDateTime &now)
{
    QList<qsizetype> blockEnds;
    Outcome outcome = expandMarkingEnds(text, blocks, now, blockEnds);
    outcome.text = joinedAfterBlocks(outcome.text, blockEnds);
    return outcome;
}

} // namespace TextBlockExpander

#include "text/RuleBasedEnhancer.h"

#include "text/Abbreviations.h"
#include "text/DictationCommands.h"
#include "text/DictationPreprocessor.h"
#include "text/Hedges.h"
#include "text/PatternReplace.h"
#include "text/SentenceOpeners.h"
#include "text/SpacingRules.h"
#include "text/Stutters.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"
#include "text/WordRemoval.h"
#include "text/WordSet.h"

#include <QCoro/QCoroFuture>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace {

// Put inside a guarded mark word so that the unconditional pass no longer sees the word; a
// noncharacter never occurs in dictated text.
constexpr char16_t guardMarker = u'\uFDD0';
// Put after a full stop that ends a sentence though an abbreviation's point stands there.
constexpr char16_t sentenceEndMarker = u'\uFDD2';

// The one-word rows of spoken punctuation; each is also an ambiguous spoken command.
const QRegularExpression &markWordPattern()
{
    static const QRegularExpression pattern = PatternReplace::compile(
        QStringLiteral(R"((?<![\p{L}])(?:fragezeichen|ausrufezeichen|doppelpunkt|semikolon|strichpunkt|)"
                       R"(gedankenstrich|komma|punkt)(?![\p{L}]))"),
        true);
    return pattern;
}

// Whether the mark word inside the word `holder` is a noun, by the guard of the spoken commands
// over the words around it. `lowered` is the text lower-cased; where that kept every position, the
// keys are views into it, else each is lowered on its own.
bool markWordStaysWord(const QString &text, const QString &lowered, const QList<WordSpan> &spans, qsizetype holder)
{
    constexpr qsizetype kWindow = DictationCommands::kGuardWordsBefore + 1 + DictationCommands::kGuardWordsAfter;
    const qsizetype first = std::max<qsizetype>(0, holder - DictationCommands::kGuardWordsBefore);
    const qsizetype end = std::min(spans.size(), holder + 1 + DictationCommands::kGuardWordsAfter);
    const bool samePositions = lowered.size() == text.size();
    std::array<QString, kWindow> keys;
    std::array<DictationCommands::Word, kWindow> words;
    for (qsizetype k = first; k < end; ++k) {
        const WordSpan &span = spans.at(k);
        const qsizetype at = k - first;
        const QStringView original = QStringView(text).mid(span.wordStart, span.wordEnd - span.wordStart);
        QStringView key;
        if (samePositions) {
            key = trimWordKeyCharacters(QStringView(lowered).mid(span.wordStart, span.wordEnd - span.wordStart));
        } else {
            keys[std::size_t(at)] = wordKey(original);
            key = keys[std::size_t(at)];
        }
        words[std::size_t(at)] = {original, key, QStringView(text).mid(span.gapStart, span.wordStart - span.gapStart)};
    }
    return DictationCommands::staysWord(std::span(words.data(), std::size_t(end - first)), holder - first);
}

const WordRemoval &hesitations()
{
    static const WordRemoval removal({QStringLiteral("ähm"), QStringLiteral("ähem"), QStringLiteral("äh"),
                                      QStringLiteral("ehm"), QStringLiteral("öhm"), QStringLiteral("öh"),
                                      QStringLiteral("hmm"), QStringLiteral("hm"), QStringLiteral("mhm"),
                                      QStringLiteral("tja")});
    return removal;
}

const WordSet &correctionSignals()
{
    static const WordSet signalWords{u"nein", u"quatsch", u"entschuldigung", u"korrektur", u"vielmehr"};
    return signalWords;
}

bool isCorrectionMark(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'\u2013':
    case u'-':
        return true;
    default:
        return false;
    }
}

// A word without a few marks at both ends.
QStringView correctionStem(QStringView word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && isCorrectionMark(word[begin]))
        ++begin;
    while (end > begin && isCorrectionMark(word[end - 1]))
        --end;
    return word.mid(begin, end - begin);
}

// The comparison key of a word for self-corrections: the stem in lower case.
QString correctionKey(QStringView word)
{
    return correctionStem(word).toString().toLower();
}

bool isCorrectionSignal(QStringView word)
{
    const QStringView stem = correctionStem(word);
    // Asked of every word: each signal word has four letters or more and begins with one of these.
    if (stem.size() < 4)
        return false;
    const char16_t first = stem[0].unicode();
    if (first < 0x80) {
        const char16_t lower = first | 0x20;
        if (lower != u'n' && lower != u'q' && lower != u'e' && lower != u'k' && lower != u'v')
            return false;
    }
    return correctionSignals().containsLowered(stem);
}

QString withoutDoubleBlanks(QString text)
{
    if (holds(text, u"  "))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimHorizontal(text);
}

QString resolveSelfCorrections(const QString &text)
{
    // The pieces between single blanks, empty ones too: a double blank keeps its place.
    QList<QStringView> words;
    words.reserve(text.size() / 6 + 4);
    bool anySignal = false;
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype start = 0;;) {
        qsizetype blank = start;
        while (blank < n && s[blank] != u' ')
            ++blank;
        const QStringView word(s + start, blank - start);
        words.append(word);
        anySignal = anySignal || isCorrectionSignal(word);
        if (blank == n)
            break;
        start = blank + 1;
    }
    if (words.size() < 3)
        return text;
    // Most dictations hold no signal word: then only the double blanks go.
    if (!anySignal)
        return withoutDoubleBlanks(text);
    // The corrected stretch may reach this far back from the signal. The words kept so far are
    // what a signal looks back over; a correction drops the stretch from the end of them.
    constexpr qsizetype lookBack = 6;
    QList<QStringView> kept;
    kept.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView word = words.at(i);
        if (kept.isEmpty() || i == words.size() - 1 || !isCorrectionSignal(word)) {
            kept.append(word);
            continue;
        }
        const QString replacementKey = correctionKey(words.at(i + 1));
        for (qsizetype j = kept.size() - 1; j >= std::max<qsizetype>(0, kept.size() - lookBack); --j) {
            if (correctionKey(kept.at(j)) == replacementKey) {
                kept.resize(j);
                break;
            }
        }
    }
    words = std::move(kept);
    // What is left is never longer than the text.
    QString joined(text.size(), Qt::Uninitialized);
    QChar *at = joined.data();
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (k > 0)
            *at++ = u' ';
        std::copy(words[k].begin(), words[k].end(), at);
        at += words[k].size();
    }
    joined.truncate(at - joined.constData());
    return withoutDoubleBlanks(std::move(joined));
}

// A spoken full stop right after an abbreviation ("usw. Punkt") gives two points, folded into one
// below: that one then ends the sentence, which the marker after the points tells the capitals.
QString markSentenceEndsAfterAbbreviations(const QString &text)
{
    if (!holds(text, u".."))
        return text;
    QString out;
    qsizetype copied = 0;
    for (qsizetype dot = text.indexOf(u".."); dot >= 0;) {
        qsizetype end = dot;
        while (end < text.size() && text.at(end) == u'.')
            ++end;
        if (Abbreviations::isAbbreviationPoint(text, dot)) {
            out += QStringView(text).mid(copied, end - copied);
            out += QChar(sentenceEndMarker);
            copied = end;
        }
        dot = text.indexOf(u"..", end);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString tidyPunctuation(const QString &text)
{
    QString out = SpacingRules::removeBlankBeforeMark(text);
    out = SpacingRules::addBlankAfterSeparator(out);
    out = SpacingRules::joinColonBetweenDigits(out);
    out = SpacingRules::addBlankAfterSentenceEnd(out);
    out = SpacingRules::collapseHorizontalRuns(out);
    out = markSentenceEndsAfterAbbreviations(out);
    out = SpacingRules::collapseRepeatedMarks(out);
    out = SpacingRules::removeBlanksBeforeLineFeed(out);
    out = SpacingRules::limitLineFeeds(out);
    return trimHorizontal(out);
}

// A full stop inside a word (a host name, "1.500", "05.03.2026") or after an abbreviation
// ("z. B. das Amt") ends no sentence, as in the spoken commands.
bool endsSentence(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'!' || c == u'?' || c == u'\n')
        return true;
    if (c != u'.')
        return false;
    const auto letterOrDigit = [](QChar x) { return x.isLetter() || x.isDigit(); };
    const bool insideWord = i > 0 && letterOrDigit(text.at(i - 1)) && i + 1 < text.size() && letterOrDigit(text.at(i + 1));
    return !insideWord && !Abbreviations::isAbbreviationPoint(text, i);
}

QString capitalizeSentences(const QString &text)
{
    // Only the letters that start a sentence and the markers change; the text between them is
    // copied in runs.
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    const auto replace = [&](qsizetype from, qsizetype length, QStringView by) {
        if (!changed)
            out.reserve(text.size() + 1);
        changed = true;
        out += QStringView(text).mid(copied, from - copied);
        out += by;
        copied = from + length;
    };
    bool capitalizeNext = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A letter outside the basic plane comes as a pair; upper-case the pair as one. A high
        // surrogate without its partner is no letter and still takes the next unit with it.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        char32_t code = c.unicode();
        if (length == 2)
            code = text.at(i + 1).isLowSurrogate() ? QChar::surrogateToUcs4(c, text.at(i + 1)) : char32_t(0xFFFD);
        else if (c.isSurrogate())
            code = 0xFFFD;
        if (QChar::isLetter(code)) {
            if (capitalizeNext) {
                const QStringView character = QStringView(text).mid(i, length);
                const QString upper = code >= u'a' && code <= u'z' ? QString(QChar(char16_t(code - 0x20)))
                                                                   : character.toString().toUpper();
                if (upper != character)
                    replace(i, length, upper);
            }
            capitalizeNext = false;
        } else if (code == Abbreviations::kOrdinalPoint) {
            // A written ordinal's point ends no sentence. A spoken one right after it is the point
            // that stays, as the folding of doubled points would have left it.
            const bool spokenPointFollows = i + 1 < text.size() && text.at(i + 1) == u'.';
            replace(i, 1, spokenPointFollows ? QStringView() : QStringView(u"."));
        } else if (code == sentenceEndMarker) {
            replace(i, 1, QStringView());
            capitalizeNext = true;
        } else if (endsSentence(text, i)) {
            capitalizeNext = true;
        }
        i += length - 1;
    }
    if (!changed) {
        out = text.trimmed();
    } else {
        out += QStringView(text).mid(copied);
        out = std::move(out).trimmed();
    }
    if (!out.isEmpty() && (out.back().isLetter() || out.back().isDigit()))
        out += QLatin1Char('.');
    return out;
}

} // namespace

QString RuleBasedEnhancer::guardedSpokenPunctuation(const QString &text)
{
    const QString input = toNfc(text);
    // Each mark word holds one of these; a text without any has nothing to guard.
    const QString folded = foldedUnits(input);
    const bool mayHoldMarkWord = holds(folded, u"punkt") || holds(folded, u"komma")
        || holds(folded, u"fragezeichen") || holds(folded, u"ausrufezeichen") || holds(folded, u"semikolon")
        || holds(folded, u"strich");
    if (!mayHoldMarkWord) {
        QString out = DictationPreprocessor::applySpokenLayout(input, folded);
        out.remove(QChar(guardMarker));
        return out;
    }
    const QList<WordSpan> spans = wordSpans(input);
    const QString lowered = lowerCase(input);
    const QString guarded = PatternReplace::replaceAll(
        input, markWordPattern(), [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
            const auto after = std::upper_bound(spans.begin(), spans.end(), m.capturedStart(),
                                                [](qsizetype p, const WordSpan &span) { return p < span.wordStart; });
            // `after` is the first word that starts behind the match, so the word holding it is the one before.
            const qsizetype holder = (after - spans.begin()) - 1;
            if (holder < 0 || !markWordStaysWord(input, lowered, spans, holder))
                return std::nullopt;
            const QString word = m.captured();
            return word.left(1) + QChar(guardMarker) + word.mid(1);
        });
    QString out = DictationPreprocessor::applySpokenPunctuation(guarded);
    out.remove(QChar(guardMarker));
    return out;
}

QString RuleBasedEnhancer::cleanUp(const QString &text)
{
    QString out = toNfc(text).trimmed();
    if (out.isEmpty())
        return QString();
    if (out.contains(QChar(sentenceEndMarker)))
        out.remove(QChar(sentenceEndMarker));
    out = Abbreviations::markOrdinals(out);
    out = guardedSpokenPunctuation(out);
    out = hesitations().apply(out);
    out = Hedges::remove(out);
    out = SentenceOpeners::remove(out);
    out = Stutters::remove(out);
    out = resolveSelfCorrections(out);
    out = tidyPunctuation(out);
    out = capitalizeSentences(out);
    return out.trimmed();
}

QCoro::Task<QString> RuleBasedEnhancer::enhance(QString text, DictationLanguage, WritingStyle)
{
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<QString> work = QtConcurrent::run([text] { return cleanUp(text); });
    const QString result = co_await work;
    co_return result;
}

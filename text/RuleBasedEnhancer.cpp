#include "text/RuleBasedEnhancer.h"

#include "text/DictationCommands.h"
#include "text/DictationPreprocessor.h"
#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"

#include <QCoro/QCoroFuture>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// Put inside a guarded mark word so that the unconditional pass no longer sees the word; a
// noncharacter never occurs in dictated text.
constexpr char16_t guardMarker = u'\uFDD0';

// The one-word rows of spoken punctuation; each is also an ambiguous spoken command.
const QRegularExpression &markWordPattern()
{
    static const QRegularExpression pattern = PatternReplace::compile(
        QStringLiteral(R"((?<![\p{L}])(?:fragezeichen|ausrufezeichen|doppelpunkt|semikolon|strichpunkt|)"
                       R"(gedankenstrich|komma|punkt)(?![\p{L}]))"),
        true);
    return pattern;
}

// The word keys of the words before and after the word that holds the position; empty where
// there is none.
std::pair<QString, QString> neighbourKeys(const QString &text, const QList<WordSpan> &spans, qsizetype position)
{
    const auto after = std::upper_bound(spans.begin(), spans.end(), position,
                                        [](qsizetype p, const WordSpan &span) { return p < span.wordStart; });
    // `after` is the first word that starts behind the position, so the word holding it is the one before.
    const qsizetype holder = (after - spans.begin()) - 1;
    const auto key = [&](qsizetype index) {
        if (index < 0 || index >= spans.size())
            return QString();
        const WordSpan &span = spans.at(index);
        return wordKey(QStringView(text).mid(span.wordStart, span.wordEnd - span.wordStart));
    };
    return {key(holder - 1), key(holder + 1)};
}

QList<Rule> wordRemovalRules(const QStringList &words, bool escape)
{
    QList<Rule> rules;
    for (const QString &word : words) {
        // Only horizontal space goes with the word: a dictated paragraph after a filler stays.
        const QString pattern = QStringLiteral(R"((?<![\p{L}]))") + (escape ? QRegularExpression::escape(word) : word)
            + QStringLiteral(R"((?![\p{L}])[,]?[^\S\n]*)");
        rules.append({PatternReplace::compile(pattern, true), QString()});
    }
    return rules;
}

const QList<Rule> &hesitationRules()
{
    static const QList<Rule> rules = wordRemovalRules(
        {QStringLiteral("ähm"), QStringLiteral("ähem"), QStringLiteral("äh"), QStringLiteral("ehm"),
         QStringLiteral("öhm"), QStringLiteral("öh"), QStringLiteral("hmm"), QStringLiteral("hm"),
         QStringLiteral("mhm"), QStringLiteral("tja")},
        false);
    return rules;
}

const QList<Rule> &hedgeRules()
{
    static const QList<Rule> rules = wordRemovalRules(
        {QStringLiteral("sozusagen"), QStringLiteral("gewissermaßen"), QStringLiteral("quasi"),
         QStringLiteral("halt eben"), QStringLiteral("ja gut")},
        true);
    return rules;
}

const QList<Rule> &openerRules()
{
    static const QList<Rule> rules = [] {
        QList<Rule> out;
        for (const char16_t *opener : {u"also", u"nun ja", u"nun", u"gut", u"okay", u"ok", u"ja also"}) {
            const QString pattern = QStringLiteral(R"((^|[.!?]\s+))")
                + QRegularExpression::escape(QString::fromUtf16(opener)) + QStringLiteral(R"(\b[,]?\s*)");
            out.append({PatternReplace::compile(pattern, true), QStringLiteral("$1")});
        }
        return out;
    }();
    return rules;
}

const QRegularExpression &repetitionPattern()
{
    static const QRegularExpression pattern = PatternReplace::compile(QStringLiteral(R"(\b(\p{L}+)(\s+\1\b)+)"), true);
    return pattern;
}

// German doubles these in grammatical sentences ("die Frau, die die Akte führt", "dass sie Sie
// anruft"), so a repetition of one of them is no stutter.
const QSet<QString> &grammaticalDoubles()
{
    static const QSet<QString> words{
        QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das"), QStringLiteral("den"),
        QStringLiteral("dem"), QStringLiteral("des"), QStringLiteral("sie"), QStringLiteral("er"),
        QStringLiteral("es"),  QStringLiteral("wir"), QStringLiteral("ihr"),
    };
    return words;
}

const QSet<QString> &correctionSignals()
{
    static const QSet<QString> signalWords{QStringLiteral("nein"), QStringLiteral("quatsch"),
                                           QStringLiteral("entschuldigung"), QStringLiteral("korrektur"),
                                           QStringLiteral("vielmehr")};
    return signalWords;
}

const QList<Rule> &tidyRules()
{
    static const QList<Rule> rules = {
        {PatternReplace::compile(SpacingRules::blankBeforeMark), QStringLiteral("$1")},
        {PatternReplace::compile(SpacingRules::blankAfterSeparator), QStringLiteral("$1 ")},
        {PatternReplace::compile(SpacingRules::blankAfterSentenceEnd), QStringLiteral("$1 ")},
        {PatternReplace::compile(QStringLiteral(R"([ \t]{2,})")), QStringLiteral(" ")},
        {PatternReplace::compile(QStringLiteral(R"(([,.;:!?])\1+)")), QStringLiteral("$1")},
        {PatternReplace::compile(QStringLiteral(R"( +\n)")), QStringLiteral("\n")},
        {PatternReplace::compile(QStringLiteral(R"(\n{3,})")), QStringLiteral("\n\n")},
    };
    return rules;
}

QString applyRules(QString text, const QList<Rule> &rules)
{
    for (const Rule &rule : rules)
        text = PatternReplace::replaceAll(text, rule.pattern, rule.replacement);
    return text;
}

QString removeRepetitions(const QString &text)
{
    return PatternReplace::replaceAll(text, repetitionPattern(),
                                      [](const QRegularExpressionMatch &m) -> std::optional<QString> {
                                          if (grammaticalDoubles().contains(m.captured(1).toLower()))
                                              return std::nullopt;
                                          return m.captured(1);
                                      });
}

// The comparison key of a word for self-corrections: a few marks off both ends, lower case.
QString correctionKey(const QString &word)
{
    static const QString marks = QStringLiteral(".,;:!?\u2013-");
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && marks.contains(word.at(begin)))
        ++begin;
    while (end > begin && marks.contains(word.at(end - 1)))
        --end;
    return word.mid(begin, end - begin).toLower();
}

QString resolveSelfCorrections(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    if (words.size() < 3)
        return text;
    // The corrected stretch may reach this far back from the signal.
    constexpr qsizetype lookBack = 6;
    qsizetype i = 0;
    while (i < words.size()) {
        if (!correctionSignals().contains(correctionKey(words.at(i)))) {
            ++i;
            continue;
        }
        if (i == 0 || i == words.size() - 1) {
            ++i;
            continue;
        }
        const QString replacementKey = correctionKey(words.at(i + 1));
        qsizetype found = -1;
        for (qsizetype j = i - 1; j >= std::max<qsizetype>(0, i - lookBack); --j) {
            if (correctionKey(words.at(j)) == replacementKey) {
                found = j;
                break;
            }
        }
        const qsizetype first = found >= 0 ? found : i;
        words.remove(first, i - first + 1);
        i = first;
    }
    QString joined = words.join(QLatin1Char(' '));
    joined.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimHorizontal(joined);
}

QString tidyPunctuation(const QString &text)
{
    return trimHorizontal(applyRules(text, tidyRules()));
}

// A full stop inside a word (a host name, "1.500", "05.03.2026") ends no sentence, as in the
// spoken commands.
bool endsSentence(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'!' || c == u'?' || c == u'\n')
        return true;
    if (c != u'.')
        return false;
    const auto letterOrDigit = [](QChar x) { return x.isLetter() || x.isDigit(); };
    const bool insideWord = i > 0 && letterOrDigit(text.at(i - 1)) && i + 1 < text.size() && letterOrDigit(text.at(i + 1));
    return !insideWord;
}

QString capitalizeSentences(const QString &text)
{
    QString out;
    out.reserve(text.size() + 1);
    bool capitalizeNext = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A letter outside the basic plane comes as a pair; upper-case the pair as one.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const char32_t code = QStringView(character).toUcs4().value(0);
        if (QChar::isLetter(code)) {
            out += capitalizeNext ? character.toUpper() : character;
            capitalizeNext = false;
        } else {
            out += character;
            if (endsSentence(text, i))
                capitalizeNext = true;
        }
        i += length - 1;
    }
    out = out.trimmed();
    if (!out.isEmpty() && (out.back().isLetter() || out.back().isDigit()))
        out += QLatin1Char('.');
    return out;
}

} // namespace

QString RuleBasedEnhancer::guardedSpokenPunctuation(const QString &text)
{
    const QString input = toNfc(text);
    const QList<WordSpan> spans = wordSpans(input);
    const QString guarded = PatternReplace::replaceAll(
        input, markWordPattern(), [&input, &spans](const QRegularExpressionMatch &m) -> std::optional<QString> {
            const auto [before, after] = neighbourKeys(input, spans, m.capturedStart());
            if (!DictationCommands::staysWord(before, after))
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
    out = guardedSpokenPunctuation(out);
    out = applyRules(out, hesitationRules());
    out = applyRules(out, hedgeRules());
    out = applyRules(out, openerRules());
    out = removeRepetitions(out);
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

#include "text/Stutters.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"
#include "text/WordSet.h"

#include <QRegularExpression>

#include <algorithm>

namespace Stutters {

namespace {

const QRegularExpression &repetitionPattern()
{
    static const QRegularExpression pattern = PatternReplace::compile(QStringLiteral(R"(\b(\p{L}+)(\s+\1\b)+)"), true);
    return pattern;
}

// German doubles these in grammatical sentences ("die Frau, die die Akte führt", "dass sie Sie
// anruft"), so a repetition of one of them is no stutter.
const WordSet &grammaticalDoubles()
{
    static const WordSet words{u"der", u"die", u"das", u"den", u"dem", u"des", u"sie", u"er", u"es", u"wir", u"ihr"};
    return words;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

char32_t codePointBefore(QStringView text, qsizetype end)
{
    if (end <= 0)
        return 0;
    if (text[end - 1].isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

bool isLetterCode(char32_t c)
{
    if (c < 0x80)
        return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    return QChar::isLetter(c);
}

bool isLetterOrNumberCode(char32_t c)
{
    if (c < 0x80)
        return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || (c >= u'0' && c <= u'9');
    return QChar::isLetter(c) || QChar::isNumber(c);
}

// The end of the run of letters that begins at `p`.
qsizetype letterRunEnd(QStringView text, qsizetype p)
{
    qsizetype q = p;
    while (q < text.size()) {
        const char16_t unit = text[q].unicode();
        if (unit < 0x80) {
            if ((unit | 0x20) < u'a' || (unit | 0x20) > u'z')
                break;
            ++q;
            continue;
        }
        const char32_t c = codePointAt(text, q);
        if (!isLetterCode(c))
            break;
        q += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return q;
}

bool isLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Whether two runs of Latin-1 letters are the same word in any letter case. Within Latin-1 that is
// what a case-insensitive match means: every other case partner of a Latin-1 letter lies beyond it.
bool sameLatin1Word(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const auto lowered = [](char16_t c) {
        if (c < 0x80)
            return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
        return char16_t(QChar::toLower(c));
    };
    for (qsizetype k = 0; k < a.size(); ++k) {
        if (lowered(a[k].unicode()) != lowered(b[k].unicode()))
            return false;
    }
    return true;
}

// Where a stutter could begin: a letter after no letter or digit, its run of letters followed by
// white space and a word that may be the same. Every match of the repetition pattern begins at such
// a place; most words are not one, so the pattern is tried only here. `runEnd` is set to the end of
// the letters that begin at `p`, where there are any.
bool mayBeginRepetition(QStringView text, qsizetype p, qsizetype &runEnd)
{
    const char32_t first = codePointAt(text, p);
    if (!isLetterCode(first))
        return false;
    const char32_t before = codePointBefore(text, p);
    if (before != 0 && isLetterOrNumberCode(before))
        return false;
    qsizetype q = letterRunEnd(text, p);
    runEnd = q;
    if (q >= text.size() || !SpacingRules::isPatternSpace(text[q].unicode()))
        return false;
    while (q < text.size() && SpacingRules::isPatternSpace(text[q].unicode()))
        ++q;
    if (q >= text.size())
        return false;
    // Two ASCII units that differ in any case begin no repetition: of ASCII letters only k and s
    // have case partners beyond it, and those are no ASCII units.
    const char16_t firstUnit = text[p].unicode();
    const char16_t nextUnit = text[q].unicode();
    if (firstUnit < 0x80 && nextUnit < 0x80 && (firstUnit | 0x20) != (nextUnit | 0x20))
        return false;
    // The repetition must take the whole next run of letters: a match ends where a word ends.
    const QStringView word = text.mid(p, runEnd - p);
    const QStringView next = text.mid(q, letterRunEnd(text, q) - q);
    if (isLatin1(word) && isLatin1(next))
        return sameLatin1Word(word, next);
    return true;
}

// The last unit of the text that is a surrogate without its partner, or -1.
qsizetype lastBrokenSurrogate(QStringView text)
{
    if (isWellFormedUtf16(text))
        return -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            last = i;
    }
    return last;
}

// Whether the engine, asked to match at `p`, checks a stretch of the text that holds a broken
// surrogate and so finds nothing: it checks from one character before `p` to the end.
bool engineRefusesAt(QStringView text, qsizetype p, qsizetype lastBroken)
{
    if (lastBroken < 0)
        return false;
    qsizetype checkStart = p > 0 ? p - 1 : 0;
    while (checkStart > 0 && text[checkStart].isLowSurrogate())
        --checkStart;
    return lastBroken >= checkStart;
}

QString removeRepetitions(const QString &text)
{
    // The engine checks the text behind each place it is asked about; done once here instead.
    const qsizetype lastBroken = lastBrokenSurrogate(text);
    const QRegularExpression &pattern = repetitionPattern();
    QString out;
    qsizetype copied = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        qsizetype runEnd = -1;
        if (!mayBeginRepetition(text, p, runEnd)) {
            // Inside a run of letters a letter stands before every place: none can begin a stutter.
            if (runEnd > p)
                p = runEnd - 1;
            continue;
        }
        if (engineRefusesAt(text, p, lastBroken))
            continue;
        const QRegularExpressionMatch m =
            pattern.match(text, p, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption
                              | QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            continue;
        const QString first = m.captured(1);
        if (!grammaticalDoubles().containsLowered(first)) {
            out += QStringView(text).mid(copied, p - copied);
            out += first;
            copied = m.capturedEnd();
        }
        p = m.capturedEnd() - 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString remove(const QString &text)
{
    return removeRepetitions(text);
}

} // namespace Stutters

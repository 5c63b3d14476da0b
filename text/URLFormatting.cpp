#include "text/URLFormatting.h"

#include "text/PatternReplace.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <QList>

#include <algorithm>

namespace URLFormatting {

namespace {

// A host label; a spoken hyphen leaves a blank after it inside the label ("kreis- verein").
const QString &label()
{
    static const QString pattern = QStringLiteral(R"([\w\-]+(?:-\s+[\w\-]+)*)");
    return pattern;
}

const QString &moreLabels()
{
    static const QString pattern = QStringLiteral(R"((?:\s*\.\s*)") + label() + QStringLiteral(")");
    return pattern;
}

const QString &schemeStart()
{
    static const QString pattern = QStringLiteral(R"((?i)\bhttps?\s*:\s*/\s*/\s*)");
    return pattern;
}

const QString &wwwStart()
{
    static const QString pattern = QStringLiteral(R"((?i)\bwww\s*\.\s*)");
    return pattern;
}

const QString &path()
{
    static const QString pattern = QStringLiteral(R"((?:\s*/\s*[\w\-.]*)*)");
    return pattern;
}

const QList<QRegularExpression> &addressPatterns()
{
    static const QList<QRegularExpression> patterns = {
        PatternReplace::compile(schemeStart() + label() + moreLabels() + QStringLiteral("+") + path()),
        PatternReplace::compile(wwwStart() + label() + moreLabels() + QStringLiteral("+")),
    };
    return patterns;
}

// For a text that is nothing but an address: the same two shapes, both with an optional path. With
// nothing after it, a web address may also have a one-label host ("http : // localhost").
const QList<QRegularExpression> &wholeAddressPatterns()
{
    static const QList<QRegularExpression> patterns = {
        PatternReplace::compile(schemeStart() + label() + moreLabels() + QStringLiteral("*") + path()),
        PatternReplace::compile(wwwStart() + label() + moreLabels() + QStringLiteral("+") + path()),
    };
    return patterns;
}

// A spoken address up to its first label after "www." or "//": a top level can only come later.
const QRegularExpression &firstLabel()
{
    static const QRegularExpression re = PatternReplace::compile(
        QStringLiteral(R"((?i)^(?:www\s*\.|https?\s*:\s*/\s*/)\s*)") + label());
    return re;
}

// A top-level label that a full stop, white space and a further word follow: in "de. Bis bald"
// the address ends and the next sentence begins. Only top levels that do not also stand inside
// German hosts ("justiz.nrw.de", "service.bayern.de").
const QRegularExpression &topLevelBeforeSentence()
{
    static const QRegularExpression re = PatternReplace::compile(QStringLiteral(
        R"((?i)\s*\.\s*(?:de|at|ch|li|lu|eu|nl|be|fr|it|es|pt|pl|cz|dk|se|no|fi|uk|ie|com|org|net|info|biz|gov|edu))"
        R"((?=\s*\.\s+[\w\-]))"));
    return re;
}

// An address that was already written as one word ("www.gericht.de", "https://gericht.de").
const QRegularExpression &compactHost()
{
    static const QRegularExpression re =
        PatternReplace::compile(QStringLiteral(R"((?i)^(?:www(?:\.[\w\-]+){2,}|https?://[\w\-]+(?:\.[\w\-]+)+))"));
    return re;
}

// A further host part reached across whitespace: "de. Bitte".
const QRegularExpression &spacedHostPart()
{
    static const QRegularExpression re = PatternReplace::compile(QStringLiteral(R"((?:\s+\.\s*|\.\s+)[\w\-])"));
    return re;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028'
        || c == u'\u2029';
}

// The length of the address at the start of a match of `pattern`, 0 for none. An address never
// reaches across a line break, and one that was written as one word ends where a full stop and
// whitespace follow it: what comes after is the next sentence, not another host part
// ("www.gericht.de. Bitte"). A spoken one ends at its top level before such a full stop
// ("www. Kreisverein. De. Bis bald").
qsizetype addressLength(const QRegularExpression &pattern, QString matched)
{
    const auto lineBreak = std::find_if(matched.cbegin(), matched.cend(), isLineBreak);
    if (lineBreak != matched.cend()) {
        const QRegularExpressionMatch before =
            pattern.match(matched.left(lineBreak - matched.cbegin()), 0, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!before.hasMatch())
            return 0;
        matched = before.captured();
    }
    const QRegularExpressionMatch host = compactHost().match(matched);
    if (!host.hasMatch()) {
        const QRegularExpressionMatch first = firstLabel().match(matched);
        if (!first.hasMatch())
            return matched.size();
        const QRegularExpressionMatch top = topLevelBeforeSentence().match(matched, first.capturedEnd());
        return top.hasMatch() ? top.capturedEnd() : matched.size();
    }
    const qsizetype end = host.capturedEnd();
    // "www.gericht.de- und" is a written address before a word, not a spoken hyphen.
    if (matched[end - 1] == u'-'
        || spacedHostPart().match(matched, end, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
        return end;
    return matched.size();
}

char16_t asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
}

bool isAsciiWordUnit(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Both address shapes begin with "http" or "www" in any case, at a word boundary: behind an ASCII
// letter, digit or underscore none begins ("nicht", "Schwwelle"). Those letters have no case
// partners beyond ASCII.
bool mayStartAddress(QStringView text, qsizetype at)
{
    if (at > 0 && isAsciiWordUnit(text[at - 1].unicode()))
        return false;
    const auto startsWith = [&](QStringView word) {
        if (at + word.size() > text.size())
            return false;
        for (qsizetype k = 0; k < word.size(); ++k) {
            if (asciiLower(text[at + k]) != word[k].unicode())
                return false;
        }
        return true;
    };
    return startsWith(u"http") || startsWith(u"www");
}

qsizetype nextAddress(QStringView text, qsizetype from)
{
    qsizetype at = findAnyOf<u'h', u'H', u'w', u'W'>(text, from);
    while (at < text.size() && !mayStartAddress(text, at))
        at = findAnyOf<u'h', u'H', u'w', u'W'>(text, at + 1);
    return at;
}

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

} // namespace

QString compactURLs(const QString &text)
{
    QString out = toNfc(text);
    for (const QRegularExpression &pattern : addressPatterns()) {
        out = PatternReplace::replaceAllAt<nextAddress>(
            out, pattern, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
            const QString matched = m.captured();
            const qsizetype length = addressLength(pattern, matched);
            const QString address = matched.left(length);
            const QString compact = withoutBlanks(address).toLower();
            if (compact == address)
                return std::nullopt;
            return compact + matched.mid(length);
        });
    }
    return out;
}

bool looksLikeAddress(const QString &text, bool strict)
{
    constexpr qsizetype longestAddress = 120;
    const QString normalized = toNfc(text);
    // Lower-casing never shortens a text, so a long dictation is turned away before it is copied.
    if (normalized.size() - normalized.count(u' ') > longestAddress)
        return false;
    const QString compact = withoutBlanks(normalized).toLower();
    if (compact.isEmpty() || compact.size() > longestAddress)
        return false;
    if (compact.startsWith(u"www.") || compact.startsWith(u"http://") || compact.startsWith(u"https://")) {
        // Only an address that fills the text: in "www.gericht.de. Bitte melden" a sentence follows
        // it, in either mode, and the text is left to compactURLs.
        QString rest = normalized.trimmed();
        while (rest.endsWith(u'.') || (!rest.isEmpty() && rest.back().isSpace()))
            rest.chop(1);
        for (const QRegularExpression &pattern : wholeAddressPatterns()) {
            const QRegularExpressionMatch m = pattern.match(rest);
            if (m.hasMatch() && m.capturedStart() == 0 && addressLength(pattern, m.captured()) == rest.size())
                return true;
        }
        // Already one word ("www.beispiel.de/formular") counts as it stands.
        return !rest.isEmpty() && splitWords(rest).size() == 1;
    }
    if (strict)
        return false;
    static const QRegularExpression domain = PatternReplace::compile(
        QStringLiteral(R"(^[a-z0-9][a-z0-9\-]*(\.[a-z0-9\-]+)*\.[a-z]{2,6}(/[^\s]*)?\.?$)"));
    return domain.match(compact).hasMatch();
}

QString compactWholeText(const QString &text)
{
    QString out = withoutBlanks(toNfc(text));
    while (out.endsWith(u'.'))
        out.chop(1);
    return out.toLower();
}

} // namespace URLFormatting

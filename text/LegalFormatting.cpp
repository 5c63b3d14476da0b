#include "text/LegalFormatting.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <QHash>

#include <iterator>

namespace LegalFormatting {

namespace {

const QHash<QString, int> &months()
{
    static const QHash<QString, int> table = {
        {QStringLiteral("januar"), 1},    {QStringLiteral("februar"), 2},  {QStringLiteral("märz"), 3},
        {QStringLiteral("maerz"), 3},     {QStringLiteral("april"), 4},    {QStringLiteral("mai"), 5},
        {QStringLiteral("juni"), 6},      {QStringLiteral("juli"), 7},     {QStringLiteral("august"), 8},
        {QStringLiteral("september"), 9}, {QStringLiteral("oktober"), 10}, {QStringLiteral("november"), 11},
        {QStringLiteral("dezember"), 12},
    };
    return table;
}

// Day and month of two digits, the year of four: what "%02d.%02d.%04d" gives for the day, month
// and four-digit year of a match, without the cost of a formatted print.
QString germanDate(int day, int month, int year)
{
    Q_ASSERT(day >= 0 && day < 100 && month >= 0 && month < 100 && year >= 0 && year < 10000);
    const char16_t units[] = {char16_t(u'0' + day / 10),          char16_t(u'0' + day % 10),
                              u'.',
                              char16_t(u'0' + month / 10),        char16_t(u'0' + month % 10),
                              u'.',
                              char16_t(u'0' + year / 1000),       char16_t(u'0' + year / 100 % 10),
                              char16_t(u'0' + year / 10 % 10),    char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar *>(units), std::size(units));
}

// Only ASCII decimal digits count as a number; any other digit leaves the match as spoken. The
// date patterns ask for ASCII digits for the same reason: a digit of any script (\d) keeps the
// pattern engine from skipping ahead to the places where a date can begin.
std::optional<int> decimal(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const QRegularExpression &numericDate()
{
    static const QRegularExpression re = PatternReplace::compile(QStringLiteral(R"(\b([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4})\b)"));
    return re;
}

// The marker must start a word ("Diaz 12 34 56" holds none), and no digit run may be split
// between number and year ("12342024" is one number, not "123420/24").
const QRegularExpression &caseNumber()
{
    static const QRegularExpression re = PatternReplace::compile(
        QStringLiteral(R"(\b(Aktenzeichen|Az\.?|Gesch\.-Nr\.?)\s+([IVXLCDM]+|\d{1,3})\s+(\d{1,6})(?!\d)\s*/?\s*(\d{2,4})\b)"),
        true);
    return re;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSpace(QChar c)
{
    return SpacingRules::isPatternSpace(c.unicode());
}

// The lower-case form of an ASCII letter; anything else as it is.
char16_t asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
}

// Where a run of one or two ASCII digits begins, not right after another digit: the end of the
// run, or -1.
qsizetype shortNumberEnd(QStringView text, qsizetype at)
{
    if (!isAsciiDigit(text[at]) || (at > 0 && isAsciiDigit(text[at - 1])))
        return -1;
    qsizetype end = at + 1;
    if (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    if (end < text.size() && isAsciiDigit(text[end]))
        return -1;
    return end;
}

// Where a spoken date can begin: a day, a full stop or not, white space and the first letter of a
// month ("ſ" is a case partner of "s").
bool mayStartSpokenDate(QStringView text, qsizetype at)
{
    qsizetype q = shortNumberEnd(text, at);
    if (q < 0)
        return false;
    if (q < text.size() && text[q] == u'.')
        ++q;
    if (q >= text.size() || !isSpace(text[q]))
        return false;
    while (q < text.size() && isSpace(text[q]))
        ++q;
    if (q >= text.size())
        return false;
    const char16_t first = asciiLower(text[q]);
    return first == u'j' || first == u'f' || first == u'm' || first == u'a' || first == u's' || first == u'o'
        || first == u'n' || first == u'd' || first == u'\u017F';
}

bool mayStartNumericDate(QStringView text, qsizetype at)
{
    const qsizetype q = shortNumberEnd(text, at);
    return q >= 0 && q + 1 < text.size() && text[q] == u'.' && isAsciiDigit(text[q + 1]);
}

// The next place from `from` on where a spoken date can begin, or the size of the text.
qsizetype nextSpokenDate(QStringView text, qsizetype from)
{
    qsizetype at = findAsciiDigit(text, from);
    while (at < text.size() && !mayStartSpokenDate(text, at))
        at = findAsciiDigit(text, at + 1);
    return at;
}

qsizetype nextNumericDate(QStringView text, qsizetype from)
{
    qsizetype at = findAsciiDigit(text, from);
    while (at < text.size() && !mayStartNumericDate(text, at))
        at = findAsciiDigit(text, at + 1);
    return at;
}

// "Akt…", "Az" before a full stop or white space, or "Gesch", in any case, where no letter or digit
// stands before ("\u212A" is a case partner of "k", "\u017F" one of "s").
bool mayStartCaseNumber(QStringView text, qsizetype at)
{
    if (at + 2 >= text.size())
        return false;
    if (at > 0 && text[at - 1].unicode() < 0x80 && (text[at - 1].isLetter() || isAsciiDigit(text[at - 1])))
        return false;
    const auto lower = [&](qsizetype k) { return at + k < text.size() ? asciiLower(text[at + k]) : char16_t(0); };
    if (lower(0) == u'a') {
        if (lower(1) == u'z')
            return lower(2) == u'.' || isSpace(text[at + 2]);
        return (lower(1) == u'k' || lower(1) == u'\u212A') && lower(2) == u't';
    }
    return lower(0) == u'g' && lower(1) == u'e' && (lower(2) == u's' || lower(2) == u'\u017F') && lower(3) == u'c'
        && lower(4) == u'h';
}

qsizetype nextCaseNumber(QStringView text, qsizetype from)
{
    qsizetype at = findAnyOf<u'a', u'A', u'g', u'G'>(text, from);
    while (at < text.size() && !mayStartCaseNumber(text, at))
        at = findAnyOf<u'a', u'A', u'g', u'G'>(text, at + 1);
    return at;
}

// A spoken date as one case-insensitive pattern would find it at `at`:
//   \b([0-9]{1,2})\.?\s+(januar|februar|märz|maerz|april|mai|juni|juli|august|september|oktober|
//   november|dezember)\s+([0-9]{4})\b
// Its end, or -1; the day, the month as written and the year as views into the text.
struct SpokenDate {
    qsizetype end = -1;
    QStringView day;
    QStringView month;
    QStringView year;
};

bool isWordCode(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == u'_';
}

char32_t codePointBefore(QStringView text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

char32_t codePointAt(QStringView text, qsizetype at)
{
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// Whether a character of the text matches a lower-case letter of a month name in any case. The
// long s and the Kelvin sign are case partners of "s" and "k" for the pattern engine too.
bool matchesLetter(QChar c, char16_t letter)
{
    const char16_t u = c.unicode();
    if (u == letter)
        return true;
    if (letter == u'\u00E4')
        return u == u'\u00C4';
    return (u < 0x80 && u + 0x20 == letter) || (letter == u's' && u == u'\u017F') || (letter == u'k' && u == u'\u212A');
}

SpokenDate spokenDateAt(QStringView text, qsizetype at)
{
    static constexpr QStringView names[] = {u"januar", u"februar", u"m\u00E4rz",  u"maerz",     u"april",
                                            u"mai",    u"juni",    u"juli",        u"august",    u"september",
                                            u"oktober", u"november", u"dezember"};
    const qsizetype n = text.size();
    const qsizetype dayEnd = shortNumberEnd(text, at);
    if (dayEnd < 0 || (at > 0 && isWordCode(codePointBefore(text, at))))
        return {};
    qsizetype q = dayEnd;
    if (q < n && text[q] == u'.')
        ++q;
    const qsizetype spaceStart = q;
    while (q < n && isSpace(text[q]))
        ++q;
    if (q == spaceStart)
        return {};
    const qsizetype monthStart = q;
    qsizetype monthEnd = -1;
    // No name begins another one, so at most one can stand here before white space.
    for (const QStringView name : names) {
        if (monthStart + name.size() >= n)
            continue;
        qsizetype k = 0;
        while (k < name.size() && matchesLetter(text[monthStart + k], name[k].unicode()))
            ++k;
        if (k == name.size() && isSpace(text[monthStart + k])) {
            monthEnd = monthStart + k;
            break;
        }
    }
    if (monthEnd < 0)
        return {};
    q = monthEnd;
    while (q < n && isSpace(text[q]))
        ++q;
    const qsizetype yearStart = q;
    while (q < n && q - yearStart < 4 && isAsciiDigit(text[q]))
        ++q;
    if (q - yearStart != 4 || (q < n && isWordCode(codePointAt(text, q))))
        return {};
    return {q, text.mid(at, dayEnd - at), text.mid(monthStart, monthEnd - monthStart), text.mid(yearStart, 4)};
}

} // namespace

QString normalizeDates(const QString &text)
{
    const QString nfc = toNfc(text);
    QString out;
    // The pattern engine finds nothing in broken UTF-16; neither does this.
    if (isWellFormedUtf16(nfc)) {
        qsizetype copied = 0;
        for (qsizetype at = nextSpokenDate(nfc, 0); at < nfc.size(); at = nextSpokenDate(nfc, at + 1)) {
            const SpokenDate date = spokenDateAt(nfc, at);
            if (date.end < 0)
                continue;
            const std::optional<int> day = decimal(date.day.toString());
            const std::optional<int> year = decimal(date.year.toString());
            const int month = months().value(date.month.toString().toLower(), 0);
            // A date that is none is left as spoken, and the search goes on behind it.
            if (day && year && month != 0 && *day >= 1 && *day <= 31) {
                out += QStringView(nfc).mid(copied, at - copied);
                out += germanDate(*day, month, *year);
                copied = date.end;
            }
            at = date.end - 1;
        }
        if (copied > 0)
            out += QStringView(nfc).mid(copied);
    }
    if (out.isEmpty())
        out = nfc;
    return PatternReplace::replaceAllAt<nextNumericDate>(
        out, numericDate(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const std::optional<int> day = decimal(m.captured(1));
        const std::optional<int> month = decimal(m.captured(2));
        const std::optional<int> year = decimal(m.captured(3));
        if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12)
            return std::nullopt;
        return germanDate(*day, *month, *year);
    });
}

QString normalizeCaseNumbers(const QString &text)
{
    return PatternReplace::replaceAllAt<nextCaseNumber>(
        toNfc(text), caseNumber(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        return m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3) + u'/' + m.captured(4);
    });
}

QString apply(const QString &text)
{
    return normalizeCaseNumbers(normalizeDates(text));
}

} // namespace LegalFormatting

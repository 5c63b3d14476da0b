#include "text/LegalFormatting.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"

#include <QHash>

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

QString germanDate(int day, int month, int year)
{
    return QString::asprintf("%02d.%02d.%04d", day, month, year);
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

const QRegularExpression &spokenDate()
{
    static const QRegularExpression re = [] {
        const QString names = QStringLiteral("januar|februar|märz|maerz|april|mai|juni|juli|august|september|"
                                             "oktober|november|dezember");
        return PatternReplace::compile(QStringLiteral(R"(\b([0-9]{1,2})\.?\s+()") + names
                                           + QStringLiteral(R"()\s+([0-9]{4})\b)"),
                                       true);
    }();
    return re;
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

} // namespace

QString normalizeDates(const QString &text)
{
    QString out = PatternReplace::replaceAllAt<mayStartSpokenDate>(
        toNfc(text), spokenDate(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const std::optional<int> day = decimal(m.captured(1));
        const std::optional<int> year = decimal(m.captured(3));
        const int month = months().value(m.captured(2).toLower(), 0);
        if (!day || !year || month == 0 || *day < 1 || *day > 31)
            return std::nullopt;
        return germanDate(*day, month, *year);
    });
    return PatternReplace::replaceAllAt<mayStartNumericDate>(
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
    return PatternReplace::replaceAllAt<mayStartCaseNumber>(
        toNfc(text), caseNumber(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        return m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3) + u'/' + m.captured(4);
    });
}

QString apply(const QString &text)
{
    return normalizeCaseNumbers(normalizeDates(text));
}

} // namespace LegalFormatting

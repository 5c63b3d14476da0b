#include "text/LegalFormatting.h"

#include "text/PatternReplace.h"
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

} // namespace

QString normalizeDates(const QString &text)
{
    QString out = PatternReplace::replaceAll(toNfc(text), spokenDate(),
                                             [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const std::optional<int> day = decimal(m.captured(1));
        const std::optional<int> year = decimal(m.captured(3));
        const int month = months().value(m.captured(2).toLower(), 0);
        if (!day || !year || month == 0 || *day < 1 || *day > 31)
            return std::nullopt;
        return germanDate(*day, month, *year);
    });
    return PatternReplace::replaceAll(out, numericDate(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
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
    return PatternReplace::replaceAll(toNfc(text), caseNumber(), [](const QRegularExpressionMatch &m) -> std::optional<QString> {
        return m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3) + u'/' + m.captured(4);
    });
}

QString apply(const QString &text)
{
    return normalizeCaseNumbers(normalizeDates(text));
}

} // namespace LegalFormatting

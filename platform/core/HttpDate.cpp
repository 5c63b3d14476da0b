#include "platform/core/HttpDate.h"

#include <QList>
#include <QTimeZone>

#include <array>

namespace {

constexpr std::array<const char *, 7> shortDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 7> longDays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1-based day of the week (Monday 1) or month; 0 when the name is none of them.
template <std::size_t N>
int indexOf(const std::array<const char *, N> &names, const QByteArray &name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return int(i) + 1;
    return 0;
}

// Between minWidth and maxWidth decimal digits.
std::optional<int> number(const QByteArray &text, qsizetype minWidth, qsizetype maxWidth)
{
    if (text.size() < minWidth || text.size() > maxWidth)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<QTime> timeOfDay(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 3)
        return std::nullopt;
    const auto h = number(parts[0], 2, 2), m = number(parts[1], 2, 2), s = number(parts[2], 2, 2);
    // A leap second (60) is allowed by the grammar; QTime has none, so it reads as :59.
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60)
        return std::nullopt;
    return QTime(*h, *m, qMin(*s, 59));
}

std::optional<QDateTime> make(int year, int month, int day, const QByteArray &time, int weekday)
{
    const QDate date(year, month, day);
    const std::optional<QTime> clock = timeOfDay(time);
    // The named weekday must be the date's: a contradiction is no date.
    if (!date.isValid() || !clock || date.dayOfWeek() != weekday)
        return std::nullopt;
    return QDateTime(date, *clock, QTimeZone::utc());
}

} // namespace

std::optional<QDateTime> HttpDate::parse(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) {
        // asctime: "Sun Nov  6 08:49:37 1994"; the day is padded with a blank, not a zero.
        const QList<QByteArray> parts = text.simplified().split(' ');
        if (parts.size() != 5 || text.size() != 24)
            return std::nullopt;
        const int weekday = indexOf(shortDays, parts[0]);
        const int month = indexOf(months, parts[1]);
        const auto day = number(parts[2], 1, 2);
        const auto year = number(parts[4], 4, 4);
        if (!weekday || !month || !day || !year)
            return std::nullopt;
        return make(*year, month, *day, parts[3], weekday);
    }
    const QByteArray dayName = text.left(comma);
    const QList<QByteArray> parts = text.mid(comma + 1).split(' ');
    // After the comma exactly one blank, then the fields.
    if (parts.value(0) != QByteArray())
        return std::nullopt;
    if (const int weekday = indexOf(shortDays, dayName)) {
        // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
        if (parts.size() != 6 || parts[5] != "GMT")
            return std::nullopt;
        const auto day = number(parts[1], 2, 2);
        const int month = indexOf(months, parts[2]);
        const auto year = number(parts[3], 4, 4);
        if (!day || !month || !year)
            return std::nullopt;
        return make(*year, month, *day, parts[4], weekday);
    }
    if (const int weekday = indexOf(longDays, dayName)) {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
        if (parts.size() != 4 || parts[3] != "GMT")
            return std::nullopt;
        const QList<QByteArray> date = parts[1].split('-');
        if (date.size() != 3)
            return std::nullopt;
        const auto day = number(date[0], 2, 2);
        const int month = indexOf(months, date[1]);
        const auto twoDigits = number(date[2], 2, 2);
        if (!day || !month || !twoDigits)
            return std::nullopt;
        // A fixed pivot rather than RFC 7231's "50 years ahead of now", so that a stored value
        // reads the same every year: 70–99 are 19xx, the rest 20xx.
        const int year = *twoDigits >= 70 ? 1900 + *twoDigits : 2000 + *twoDigits;
        return make(year, month, *day, parts[2], weekday);
    }
    return std::nullopt;
}

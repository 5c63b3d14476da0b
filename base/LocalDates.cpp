#include "base/LocalDates.h"

namespace LocalDates {

namespace {

bool isGerman(const QLocale &locale)
{
    return locale.language() == QLocale::German;
}

} // namespace

QLocale userLocale()
{
    // The default locale is the system's unless the program chose another.
    const QLocale current;
    if (current.language() == QLocale::C)
        return QLocale(QLocale::German, QLocale::Germany);
    return current;
}

QString mediumDate(const QDate &date, const QLocale &locale)
{
    // Qt has no medium style: the short numeric form, widened to two-digit days and months and a
    // four-digit year.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    if (format.count(QLatin1Char('d')) == 1)
        format.replace(QLatin1Char('d'), QStringLiteral("dd"));
    if (format.count(QLatin1Char('M')) == 1)
        format.replace(QLatin1Char('M'), QStringLiteral("MM"));
    return locale.toString(date, format);
}

QString mediumDateShortTime(const QDateTime &dateTime, const QLocale &locale)
{
    const QDateTime local = dateTime.toLocalTime();
    return mediumDate(local.date(), locale) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString shortDateTime(const QDateTime &dateTime, const QLocale &locale)
{
    const QDateTime local = dateTime.toLocalTime();
    // Explicit German pattern: Qt's own German formats have a two-digit year or a weekday.
    if (isGerman(locale))
        return locale.toString(local, QStringLiteral("d. MMM, HH:mm"));
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString longDateTime(const QDateTime &dateTime, const QLocale &locale)
{
    const QDateTime local = dateTime.toLocalTime();
    if (isGerman(locale))
        return locale.toString(local, QStringLiteral("dddd, d. MMMM yyyy 'um' HH:mm"));
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace LocalDates

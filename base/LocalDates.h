#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates as the user reads them: in the locale the system names, and in German where it names none
// (C or POSIX, as Debian's default C.UTF-8), since every text around the date is German.
namespace LocalDates {

// The current (system) locale, or de_DE for C/POSIX.
QLocale userLocale();
// The locale's numeric date with a four-digit year ("06.02.2025", "2/6/2025").
QString mediumDate(const QDate &date, const QLocale &locale = userLocale());
// The medium date and the locale's short time ("06.02.2025, 14:05").
QString mediumDateShortTime(const QDateTime &dateTime, const QLocale &locale = userLocale());
// Day, abbreviated month, hour and minute ("6. Feb., 14:05").
QString shortDateTime(const QDateTime &dateTime, const QLocale &locale = userLocale());
// Weekday, day, month, year, hour and minute ("Donnerstag, 6. Februar 2025 um 14:05").
QString longDateTime(const QDateTime &dateTime, const QLocale &locale = userLocale());

} // namespace LocalDates

#include "platform/core/HttpDate.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

TEST(HttpDate, TheThreeFormsAreReadAndEverythingElseIsNoDate)
{
    const QDateTime sunday(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    struct Case {
        const char *value;
        std::optional<QDateTime> date;
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", sunday},
        {"  Sun, 06 Nov 1994 08:49:37 GMT ", sunday},
        {"Sunday, 06-Nov-94 08:49:37 GMT", sunday},
        {"Sun Nov  6 08:49:37 1994", sunday},
        {"Fri, 14 Mar 2025 08:00:00 GMT", QDateTime(QDate(2025, 3, 14), QTime(8, 0), QTimeZone::utc())},
        {"Friday, 14-Mar-25 08:00:00 GMT", QDateTime(QDate(2025, 3, 14), QTime(8, 0), QTimeZone::utc())},
        {"Tue Feb 29 23:59:60 2000", QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), QTimeZone::utc())},
        // What made Qt 6.4.2 read past the value, and its neighbours.
        {",", std::nullopt},
        {"x,", std::nullopt},
        {"Sun,", std::nullopt},
        {"Sunday,", std::nullopt},
        {"", std::nullopt},
        {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt}, // 6 November 1994 was a Sunday
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun,  06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov +994 08:49:37 GMT", std::nullopt},
        {"Sunday, 06-Nov-1994 08:49:37 GMT", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"2025-03-14T08:00:00Z", std::nullopt},
        {"alt", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Exactly the value's bytes, as a header's value is held.
        const QByteArray value(c.value, qsizetype(std::strlen(c.value)));
        EXPECT_EQ(HttpDate::parse(value), c.date);
    }
}

// Dates in the user's locale, German where the system names none.

#include "base/LocalDates.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Restores the process's default locale after a test changed it.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    QLocale m_saved;
};

TEST(LocalDates, aSystemWithoutALocaleGetsGermanDatesAndARealLocaleIsKept)
{
    const struct {
        const char *name;
        QLocale system;
        QLocale::Language expected;
    } cases[] = {
        {"C", QLocale::c(), QLocale::German},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), QLocale::English},
        {"fr_FR", QLocale(QLocale::French, QLocale::France), QLocale::French},
        {"de_AT", QLocale(QLocale::German, QLocale::Austria), QLocale::German},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DefaultLocale chosen(c.system);
        EXPECT_EQ(LocalDates::userLocale().language(), c.expected);
    }
    DefaultLocale none(QLocale::c());
    EXPECT_EQ(LocalDates::mediumDate(QDate(2025, 2, 6)), QStringLiteral("06.02.2025")) << "not the C locale's 06 Feb 2025";
}

TEST(LocalDates, eachStyleInGermanAndEnglish)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime when(QDate(2025, 2, 6), QTime(14, 5), QTimeZone::systemTimeZone());
    const struct {
        const char *style;
        QString (*format)(const QDateTime &, const QLocale &);
        QString inGerman;
        QString inEnglish;
    } cases[] = {
        {"medium date", [](const QDateTime &d, const QLocale &l) { return LocalDates::mediumDate(d.date(), l); },
         QStringLiteral("06.02.2025"), QStringLiteral("02/06/2025")},
        {"medium date, short time", LocalDates::mediumDateShortTime, QStringLiteral("06.02.2025, 14:05"),
         QStringLiteral("02/06/2025, 2:05 PM")},
        {"short", LocalDates::shortDateTime, QStringLiteral("6. Feb., 14:05"), QStringLiteral("Feb 6, 2:05 PM")},
        {"long", LocalDates::longDateTime, QStringLiteral("Donnerstag, 6. Februar 2025 um 14:05"),
         QStringLiteral("Thursday, February 6, 2025, 2:05 PM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(c.format(when, german), c.inGerman);
        EXPECT_EQ(c.format(when, english), c.inEnglish);
    }
}

} // namespace

#include "text/LegalFormatting.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    QString input;
    QString expected;
};

} // namespace

TEST(LegalFormatting, WritesDatesAsDayMonthYear)
{
    const Case cases[] = {
        {"spoken dates, optional full stop, maerz", QStringLiteral("Termin am 3. März 2026 und am 15 januar 2025 und 4 maerz 2024"),
         QStringLiteral("Termin am 03.03.2026 und am 15.01.2025 und 04.03.2024")},
        {"month in any letter case", QStringLiteral("am 1. DEZEMBER 2025, 2. MÄRZ 2025"),
         QStringLiteral("am 01.12.2025, 02.03.2025")},
        {"day out of range", QStringLiteral("am 32. Mai 2025"), QStringLiteral("am 32. Mai 2025")},
        {"day zero", QStringLiteral("am 0. Mai 2025"), QStringLiteral("am 0. Mai 2025")},
        {"the day check ignores the month", QStringLiteral("31. Februar 2026"), QStringLiteral("31.02.2026")},
        {"numeric dates", QStringLiteral("Frist bis 1.2.2026, nicht 13.13.2025"),
         QStringLiteral("Frist bis 01.02.2026, nicht 13.13.2025")},
        {"leading zeros are decimal", QStringLiteral("07.08.2026"), QStringLiteral("07.08.2026")},
        {"two-digit years untouched", QStringLiteral("am 1.2.26 und 3. Mai 26"), QStringLiteral("am 1.2.26 und 3. Mai 26")},
        {"unknown month", QStringLiteral("am 3. Brumaire 2026"), QStringLiteral("am 3. Brumaire 2026")},
        {"inside a longer number", QStringLiteral("Nr. 123. Mai 2026"), QStringLiteral("Nr. 123. Mai 2026")},
        {"decomposed umlaut", QStringLiteral("3. Ma\u0308rz 2026"), QStringLiteral("03.03.2026")},
        {"offsets after characters outside the basic plane",
         QStringLiteral("\U0001F4C5 Übergabe am 9 juli 2026 \U0001F4C5 und 2.3.2027 ende"),
         QStringLiteral("\U0001F4C5 Übergabe am 09.07.2026 \U0001F4C5 und 02.03.2027 ende")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LegalFormatting::normalizeDates(c.input), c.expected) << c.name;
}

TEST(LegalFormatting, JoinsFileNumbersWithASlash)
{
    const Case cases[] = {
        {"department in Roman numerals", QStringLiteral("Aktenzeichen XVII 1234 2024"),
         QStringLiteral("Aktenzeichen XVII 1234/2024")},
        {"blanks around the slash", QStringLiteral("Az. 12 345 / 24"), QStringLiteral("Az. 12 345/24")},
        {"business number", QStringLiteral("Gesch.-Nr. III 77 23"), QStringLiteral("Gesch.-Nr. III 77/23")},
        {"keyword and department keep their case", QStringLiteral("aktenzeichen xvii 5 2024"),
         QStringLiteral("aktenzeichen xvii 5/2024")},
        {"already written with a slash", QStringLiteral("Az XVII 1234/2024"), QStringLiteral("Az XVII 1234/2024")},
        // One digit run is never split into number and year.
        {"number and year run together", QStringLiteral("Aktenzeichen XVII 12342024"),
         QStringLiteral("Aktenzeichen XVII 12342024")},
        {"seven-digit number", QStringLiteral("Az. 12 1234567 24"), QStringLiteral("Az. 12 1234567 24")},
        {"year longer than four digits", QStringLiteral("Az. 12 345 20245"), QStringLiteral("Az. 12 345 20245")},
        // The marker must begin a word.
        {"marker inside a name", QStringLiteral("Herr Diaz 12 34 56"), QStringLiteral("Herr Diaz 12 34 56")},
        {"marker at a word start", QStringLiteral("(Az 12 34 56)"), QStringLiteral("(Az 12 34/56)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LegalFormatting::normalizeCaseNumbers(c.input), c.expected) << c.name;
}

TEST(LegalFormatting, ApplyRunsDatesThenFileNumbers)
{
    EXPECT_EQ(LegalFormatting::apply(QStringLiteral("az 5 12 2024 am 4 maerz 2024")),
              QStringLiteral("az 5 12/2024 am 04.03.2024"));
    EXPECT_EQ(LegalFormatting::apply(QStringLiteral("Größe ändern: Aktenzeichen IV 3 25 vom 1.1.2025")),
              QStringLiteral("Größe ändern: Aktenzeichen IV 3/25 vom 01.01.2025"));
    EXPECT_EQ(LegalFormatting::apply(QString()), QString());
}

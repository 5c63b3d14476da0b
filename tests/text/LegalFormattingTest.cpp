#include "text/LegalFormatting.h"
#include "text/PatternReplace.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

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

namespace {

// The passes as one global search of their patterns each: what the passes that try their patterns
// only where a match can begin must give.
QString datesByGlobalSearch(const QString &text)
{
    static const QRegularExpression spoken = PatternReplace::compile(
        QStringLiteral(R"(\b([0-9]{1,2})\.?\s+(januar|februar|märz|maerz|april|mai|juni|juli|august|september|)"
                       R"(oktober|november|dezember)\s+([0-9]{4})\b)"),
        true);
    static const QRegularExpression numeric =
        PatternReplace::compile(QStringLiteral(R"(\b([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4})\b)"));
    static const QStringList months = {QStringLiteral("januar"), QStringLiteral("februar"), QStringLiteral("märz"),
                                       QStringLiteral("april"), QStringLiteral("mai"), QStringLiteral("juni"),
                                       QStringLiteral("juli"), QStringLiteral("august"), QStringLiteral("september"),
                                       QStringLiteral("oktober"), QStringLiteral("november"), QStringLiteral("dezember")};
    const auto date = [](int day, int month, int year) { return QString::asprintf("%02d.%02d.%04d", day, month, year); };
    const QString out = PatternReplace::replaceAll(
        text.normalized(QString::NormalizationForm_C), spoken, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
            const QString name = m.captured(2).toLower();
            const int month = name == u"maerz" ? 3 : int(months.indexOf(name)) + 1;
            const int day = m.captured(1).toInt();
            if (month == 0 || day < 1 || day > 31)
                return std::nullopt;
            return date(day, month, m.captured(3).toInt());
        });
    return PatternReplace::replaceAll(out, numeric, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const int day = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        if (day < 1 || day > 31 || month < 1 || month > 12)
            return std::nullopt;
        return date(day, month, m.captured(3).toInt());
    });
}

QString caseNumbersByGlobalSearch(const QString &text)
{
    static const QRegularExpression pattern = PatternReplace::compile(
        QStringLiteral(R"(\b(Aktenzeichen|Az\.?|Gesch\.-Nr\.?)\s+([IVXLCDM]+|\d{1,3})\s+(\d{1,6})(?!\d)\s*/?\s*(\d{2,4})\b)"),
        true);
    return PatternReplace::replaceAll(text.normalized(QString::NormalizationForm_C), pattern,
                                      [](const QRegularExpressionMatch &m) -> std::optional<QString> {
                                          return m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3) + u'/'
                                              + m.captured(4);
                                      });
}

} // namespace

TEST(LegalFormatting, GivesWhatOneGlobalSearchGives)
{
    // Pieces where the hand-written search and the pattern could part: numbers of every length,
    // full stops, white space of several kinds, month names and markers in every case and with
    // case partners beyond ASCII (long s, Kelvin sign), digits of other scripts, the underscore and
    // other joining marks, letters right before a number or a marker, and broken surrogates.
    const QList<QString> pieces = {
        QStringLiteral("3"), QStringLiteral("15"), QStringLiteral("123"), QStringLiteral("2026"), QStringLiteral("20261"),
        QStringLiteral("0"), QStringLiteral("."), QStringLiteral(". "), QStringLiteral(" "), QStringLiteral("  "),
        QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\u00A0"), QStringLiteral("märz"),
        QStringLiteral("MÄRZ"), QStringLiteral("Maerz"), QStringLiteral("Januar"), QStringLiteral("\u017Feptember"),
        QStringLiteral("September"), QStringLiteral("dezember"), QStringLiteral("OKTOBER"), QStringLiteral("o\u212Atober"),
        QStringLiteral("maier"), QStringLiteral("Juli"), QStringLiteral("\u0301"), QStringLiteral("\u203F"), QStringLiteral("mai"), QStringLiteral("Aktenzeichen"), QStringLiteral("A\u212Atenzeichen"),
        QStringLiteral("AZ"), QStringLiteral("az."), QStringLiteral("Gesch.-Nr."), QStringLiteral("ge\u017Fch.-nr"),
        QStringLiteral("XVII"), QStringLiteral("iii"), QStringLiteral("/"), QStringLiteral(" / "), QStringLiteral("\u0663"),
        QStringLiteral("_"), QStringLiteral("x"), QStringLiteral("ä"), QString::fromUcs4(U"\U0001D7CE"),
    };
    QList<QString> texts = {
        QString(),
        QStringLiteral("am 3. März 2026 und am 15 januar 2025, am 1.2.2026 und 31.12.2026"),
        QStringLiteral("am 3 September 2026, 4. OKTOBER 2026, 5 November 2026, 6 Dezember 2026 und 7 april 2026"),
        QStringLiteral("Aktenzeichen XVII 1234 2024, Az. 12 345/23, Gesch.-Nr. III 77 23"),
        QStringLiteral("x3 märz 2026 und 123 märz 2026 und 3 märz 20261 und 1.500,50"),
        QStringLiteral("am 3. märz 2026") + QChar(char16_t(0xD800)),
    };
    QString longText;
    for (int k = 0; k < 3000; ++k)
        longText += QStringLiteral("am 3. märz 2026 Az. 12 345/23 und 1.2.2026 geschah es; ");
    texts << longText;
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, 9);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += pieces[pick(random)];
        texts << text;
    }
    int failures = 0;
    for (const QString &text : std::as_const(texts)) {
        const QString dates = LegalFormatting::normalizeDates(text);
        if (dates != datesByGlobalSearch(text) && ++failures <= 3)
            ADD_FAILURE() << "dates: " << qPrintable(text.left(200)) << " gave " << qPrintable(dates.left(200));
        const QString numbers = LegalFormatting::normalizeCaseNumbers(text);
        if (numbers != caseNumbersByGlobalSearch(text) && ++failures <= 3)
            ADD_FAILURE() << "case numbers: " << qPrintable(text.left(200)) << " gave " << qPrintable(numbers.left(200));
    }
}

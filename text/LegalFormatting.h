#pragma once

#include <QString>

// Dates and court file numbers in the form German files use: DD.MM.YYYY and "XVII 1234/2024".
namespace LegalFormatting {

// normalizeDates, then normalizeCaseNumbers.
QString apply(const QString &text);
// Spoken dates ("3. März 2026"), then numeric dates ("1.2.2026").
QString normalizeDates(const QString &text);
// "Aktenzeichen XVII 1234 2024" → "Aktenzeichen XVII 1234/2024".
QString normalizeCaseNumbers(const QString &text);

} // namespace LegalFormatting

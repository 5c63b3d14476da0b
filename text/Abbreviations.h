#pragma once

#include <QStringView>

// The common abbreviations of legal German ("z. B.", "d. h.", "Abs.", "i. V. m.", …): their points
// end no sentence, so the capitals of a sentence start do not follow them.
namespace Abbreviations {

// Whether the full stop at `dot` is a point of one of them, in any letter case, its parts
// written with blanks between them or without ("z. B." and "z.B.").
bool isAbbreviationPoint(QStringView text, qsizetype dot);

} // namespace Abbreviations

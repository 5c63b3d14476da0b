#pragma once

#include <QString>
#include <QStringView>

// The points that end no sentence, so that the capitals of a sentence start do not follow them:
// those of the common abbreviations of legal German ("z. B.", "Abs.", "i. V. m.", "Dr. med.", …)
// and that of a written ordinal before a lower-case word ("bis zum 10. jedes Quartals").
namespace Abbreviations {

// Whether the full stop at `dot` is a point of one of the abbreviations, its parts written with
// blanks between them or without ("z. B." and "z.B."). An abbreviation begins a word: after a
// blank, a line start or an opening bracket, so the "'s." of "geht's." is none. Most match in any
// letter case; a one-letter capital one ("S.") and "Alt." only in their own, and "Art." only before a
// number, since "s.", "alt." and the noun "Art." end sentences.
bool isAbbreviationPoint(QStringView text, qsizetype dot);

// Stands for the point of a written ordinal while a pass runs: a noncharacter, which no dictated
// text holds. The pass writes it back as "." and takes it for no sentence end; a spoken "Punkt"
// after a number ("350 Punkt Danach") is a mark of its own and still ends the sentence.
inline constexpr char16_t kOrdinalPoint = u'\uFDD1';

// The text with the point of every written ordinal replaced by kOrdinalPoint: a number and its
// point as one word, then blanks and a lower-case word that is not the name of a month (a month
// is a noun: "am 1. januar" still becomes "Am 1. Januar"). A kOrdinalPoint already in the text
// goes.
QString markOrdinals(const QString &text);

} // namespace Abbreviations

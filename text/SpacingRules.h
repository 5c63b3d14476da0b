#pragma once

#include <QString>

// Blank rules shared by the spoken-punctuation pass and the command pass.
namespace SpacingRules {

// Whitespace of every kind before a mark goes: "Wort ," → "Wort,". Replacement "$1".
inline const QString blankBeforeMark = QStringLiteral(R"(\s+([,.;:!?]))");

// A blank after a comma, semicolon or colon, except where a comma or colon stands between two
// digits: amounts and times ("1.500,50", "14:30") must stay whole. Replacement "$1 ".
inline const QString blankAfterSeparator = QStringLiteral(R"(([,;:])(?=\S)(?!(?<=\d[,:])\d))");

// A blank after a sentence mark that touches the next word, except for a full stop inside a word
// that goes on in lower case: host names and e-mail addresses ("info@betreuung.de") stay whole.
// Replacement "$1 ".
inline const QString blankAfterSentenceEnd =
    QStringLiteral(R"(([!?]|\.(?!(?<=[\p{L}\p{N}]\.)\p{Ll}))(?=\p{L}))");

} // namespace SpacingRules

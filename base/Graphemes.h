#pragma once

#include <QString>

#include <optional>

// Characters as the user sees them: a letter with a combining accent, or an emoji made of several
// code points, is one. Every limit the user reads in characters counts these.
namespace Graphemes {

qsizetype count(const QString &text);
// Where the first `n` characters end, in UTF-16 units; none when the text has fewer.
std::optional<qsizetype> endOfFirst(const QString &text, qsizetype n);

} // namespace Graphemes

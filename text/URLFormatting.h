#pragma once

#include <QString>

// Joins spoken web addresses ("Www. Example. Org") again.
namespace URLFormatting {

// Compacts every address in running text that starts with "www" or "http".
QString compactURLs(const QString &text);
// Whether the whole text is one address; `strict` (prose) accepts only "www."/"http" addresses,
// otherwise any domain-like text counts.
bool looksLikeAddress(const QString &text, bool strict);
// The whole text as one address: blanks and final full stops removed, lower-cased.
QString compactWholeText(const QString &text);

} // namespace URLFormatting

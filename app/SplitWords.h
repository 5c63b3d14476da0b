#pragma once

#include <QString>
#include <QStringList>

// The whitespace word split: the maximal runs of characters that are not white space, in order.
// A character (grapheme cluster) is white space when its first code point has the Unicode
// White_Space property, so a no-break space separates words too.
QStringList splitWords(const QString &text);

#pragma once

#include <QString>

// Removes the hedges of a dictation ("sozusagen", "quasi", "halt eben", …) as whole words in any
// letter case, each with a comma right after it and the horizontal space after that: first the
// hedges of one word in one pass, then each hedge of two words in a pass of its own, since a
// removal can bring its two words together ("ja quasi gut").
namespace Hedges {

QString remove(const QString &text);

} // namespace Hedges

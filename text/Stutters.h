#pragma once

#include <QString>

// A word said twice or more in a row, in any letter case, stands once: what the pattern
//   \b(\p{L}+)(\s+\1\b)+
// gives with case-insensitive Unicode matching when each match becomes its first word. Words that
// German doubles in grammatical sentences ("die die", "sie Sie") stay as they are.
namespace Stutters {

QString remove(const QString &text);

} // namespace Stutters

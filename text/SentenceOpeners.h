#pragma once

#include <QString>

// Removes the words a dictated sentence often opens with ("also", "nun ja", "okay", …) where they
// stand at the start of the text or after . ! ? and white space, each with a comma right after it
// and the white space after that, where more of the sentence follows on the line. The openers go
// one after the other in a fixed order, since removing one can bring the next to a sentence start.
namespace SentenceOpeners {

QString remove(const QString &text);

} // namespace SentenceOpeners

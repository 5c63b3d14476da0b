#pragma once

#include <QString>

// The unconditional form of spoken punctuation: eleven spoken marks replaced wherever they stand,
// with no guard against the noun sense, then the blanks around the marks tidied.
namespace DictationPreprocessor {

QString applySpokenPunctuation(const QString &text);

} // namespace DictationPreprocessor

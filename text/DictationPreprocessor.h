#pragma once

#include <QString>
#include <QStringView>

// The unconditional form of spoken punctuation: eleven spoken marks replaced wherever they stand,
// with no guard against the noun sense, then the blanks around the marks tidied.
namespace DictationPreprocessor {

QString applySpokenPunctuation(const QString &text);

// The same for a text already in NFC whose folded units (foldedUnits) are at hand and hold none of
// "punkt", "komma", "fragezeichen", "ausrufezeichen", "semikolon" and "strich": only the layout
// words are left to look for.
QString applySpokenLayout(const QString &nfcText, QStringView folded);

} // namespace DictationPreprocessor

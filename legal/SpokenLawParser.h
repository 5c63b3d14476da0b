#pragma once

#include "base/LogCategory.h"
#include "legal/LawReference.h"
#include "legal/SpokenLawNumberRuns.h"
#include "legal/SpokenLawWords.h"

#include "text/WordSet.h"

#include <QString>
#include <QStringView>

#include <optional>

// The reference parser: a statute reference read from the words of a dictation ("paragraph",
// a number, subsections, sentences, numbers, the law).
namespace SpokenLawReference::detail {

inline const QString kCategory = LogCategory::gesetz;

// Longer section numbers are not looked up when written out digit by digit.
constexpr qsizetype kLongestSectionNumber = 24;

struct ParsedReference {
    LawReference reference;
    qsizetype endIndex = 0;
    bool hadMarker = false;
};

// "paragraph", "§" and their misspellings.
const WordSet &paragraphMarkers();
bool isAllNumbers(QStringView text);
// "füge" of "füge … ein", and "einfügen" of "… einfügen".
bool isOpeningInsertWord(QStringView normalized);
bool isClosingInsertWord(QStringView normalized);

// Every reader sees only the tokens before `limit`.
std::optional<QString> readNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit);
std::optional<QString> readLaw(const Tokens &tokens, qsizetype &index, qsizetype limit);
// What follows the section number: a letter suffix (appended to the section id), subsections,
// sentences, numbers and the law. `lawStart` is where the law was looked for.
void parseAfterNumber(const Tokens &tokens, const NumberRuns &runs, qsizetype &index, qsizetype limit,
                      LawReference &reference, qsizetype *lawStart = nullptr);
std::optional<ParsedReference> parseReference(const Tokens &tokens, const NumberRuns &runs, qsizetype start,
                                              bool markerRequired, qsizetype limit);
// The reference of "füge … ein", which does not let a run of number words swallow the "ein".
std::optional<ParsedReference> parseCommandReference(const Tokens &tokens, const NumberRuns &runs, qsizetype start,
                                                     bool markerRequired);

} // namespace SpokenLawReference::detail

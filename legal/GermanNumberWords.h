#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// German cardinal number words ("achtzehnhundertvierzehn", "eins acht eins vier") as integers
// and as the digits of a section number.
namespace GermanNumberWords {

// The value of one, possibly compound, number word; none when it is not one. Case-insensitive,
// "ß" read as "ss", blanks and tabs at the ends ignored; punctuation is not removed.
std::optional<qint64> parseWord(QStringView word);
bool isNumberWord(QStringView word);

// The digit string a run of number words stands for: with a value of 100 or more the decimal sum
// of all values ("hundert" "zwei" is 102), otherwise the values written one after the other
// ("eins" "acht" "eins" "vier" is 1814). None when any word is no number word, or for no words.
std::optional<QString> digits(const QStringList &words);

} // namespace GermanNumberWords

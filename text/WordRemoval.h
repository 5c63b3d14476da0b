#pragma once

#include "text/WordSet.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <bitset>

// Removes whole words of a fixed list, each with a comma right after it and the horizontal space
// after that, in any letter case: what the pattern
//   (?<![\p{L}])(?:word|word|…)(?![\p{L}])[,]?[^\S\n]*
// removes with case-insensitive Unicode matching, in one pass over the text. The words are single
// words of lower-case letters. Built once, then only read: safe to share between threads.
class WordRemoval {
public:
    explicit WordRemoval(const QStringList &words);

    QString apply(const QString &text) const;

private:
    WordSet m_words;
    // For the rare word with a letter beyond Latin-1, whose case partners the loop does not know.
    QRegularExpression m_pattern;
    qsizetype m_shortest = 0;
    qsizetype m_longest = 0;
    // The first letters of the words in lower case, one bit per Latin-1 unit.
    std::bitset<256> m_firstLetters;
};

#pragma once

#include <QString>
#include <QStringList>

// Small text helpers shared by the text passes, the history and the correction watcher.

// The canonical composed form (NFC); every text pass normalises its input with it first.
QString toNfc(const QString &text);

// Text equality: canonically equivalent texts are equal, letter case counts.
bool textEquals(const QString &a, const QString &b);

// The maximal runs of characters that are not Unicode white space, in order, never empty pieces.
QStringList splitWords(const QString &text);

// True for the fourteen characters that the word key strips at both ends of a word:
// . , ; : ! ? ( ) " ' „ “ – —
bool isWordKeyTrimCharacter(QChar c);

// The word with the trim characters removed at both ends, then lower-cased; spoken commands,
// text blocks, law references and the correction watcher compare words by it.
QString wordKey(const QString &word);

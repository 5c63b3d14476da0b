#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>

// Small text helpers shared by the text passes, the history and the correction watcher.

// The canonical composed form (NFC); every text pass normalises its input with it first.
QString toNfc(const QString &text);

// Whether every surrogate stands in a pair. The pattern engine matches nothing in a text that
// fails this, so a hand-written pass standing for a pattern leaves such a text as it is.
bool isWellFormedUtf16(QStringView text);

// Text equality: canonically equivalent texts are equal, letter case counts.
bool textEquals(const QString &a, const QString &b);

// One word of a text and the white space before it, as positions in UTF-16 units.
struct WordSpan {
    qsizetype gapStart = 0;
    qsizetype wordStart = 0;
    qsizetype wordEnd = 0;
};

// The words of a text in order, each with the white space that stands before it; white space
// after the last word belongs to no span. A character is white space when its first code point
// has the Unicode White_Space property: a combining mark right after white space forms one
// character with it and so counts as white space too.
QList<WordSpan> wordSpans(QStringView text);

// The maximal runs of characters that are not Unicode white space, in order; never an empty word.
QStringList splitWords(const QString &text);

// True for the fourteen characters that the word key strips at both ends of a word:
// . , ; : ! ? ( ) " ' „ “ – —
bool isWordKeyTrimCharacter(QChar c);

// Blanks, tabs and the other space separators; line feeds are not horizontal.
bool isHorizontalSpace(QChar c);
// The text without horizontal space at either end; line feeds stay.
QString trimHorizontal(const QString &text);

// QString::toLower, without Qt's general mapping for a text of Latin-1, dashes, quotes and
// currency signs, whose letters lower one for one.
QString lowerCase(const QString &text);

// The word with the trim characters removed at both ends, then lower-cased; spoken commands,
// text blocks, law references and the correction watcher compare words by it.
QString wordKey(QStringView word);
// The word without the trim characters at both ends, as a view into `word`.
QStringView trimWordKeyCharacters(QStringView word);

// The text with every UTF-16 unit case-folded on its own: where a case-insensitive match of the
// patterns or of QString finds a lower-case ASCII word, this text holds the word as it is (and
// sometimes where they find none). A quick test before a pass that can only act where a word stands.
QString foldedUnits(QStringView text);

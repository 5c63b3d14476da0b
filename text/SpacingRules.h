#pragma once

#include <QString>
#include <QStringView>

// Blank rules shared by the spoken-punctuation pass, the command pass and the clean-up. Each is
// one linear pass over the text; "white space" is what Unicode white space means to the pattern
// engine with Unicode properties (\s), "digit" a decimal digit of any script (\d).
namespace SpacingRules {

// Whitespace of every kind before a mark goes: "Wort ," → "Wort,".
QString removeBlankBeforeMark(const QString &text);

// A blank after a comma, semicolon or colon that touches the next character, except where a comma
// or colon stands between two digits: amounts and times ("1.500,50", "14:30") must stay whole.
QString addBlankAfterSeparator(const QString &text);

// Blanks and tabs after a colon between two digits go: a spoken or written time stays whole
// ("9: 45" → "9:45").
QString joinColonBetweenDigits(const QString &text);

// A blank after a sentence mark that touches the next letter, except for a full stop inside a word
// that goes on in lower case: host names and e-mail addresses ("info@betreuung.de") stay whole.
QString addBlankAfterSentenceEnd(const QString &text);

// Runs of two or more blanks and tabs become one blank.
QString collapseHorizontalRuns(const QString &text);

// White space after an opening mark ("(", "„") goes.
QString removeBlankAfter(const QString &text, QChar opening);

// White space before a closing mark (")", "“") goes.
QString removeBlankBefore(const QString &text, QChar closing);

// Blanks (U+0020 only) right before a line feed go.
QString removeBlanksBeforeLineFeed(const QString &text);

// Blanks (U+0020 only) right after a line feed go.
QString removeBlanksAfterLineFeed(const QString &text);

// Three or more line feeds in a row become two.
QString limitLineFeeds(const QString &text);

// A mark of , . ; : ! ? repeated right after itself stands once.
QString collapseRepeatedMarks(const QString &text);

bool isPatternSpaceBeyondAscii(char32_t c);

// The pattern engine's white space with Unicode properties.
inline bool isPatternSpace(char32_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return isPatternSpaceBeyondAscii(c);
}

} // namespace SpacingRules

#pragma once

#include "legal/LawReference.h"

#include <QList>
#include <QString>

#include <optional>

class LegalCorpus;

// Spoken statute references in a transcript: "paragraph achtzehnhundertvierzehn absatz eins b g b"
// becomes "§ 1814 Abs. 1 BGB"; "füge paragraph 1814 absatz 1 bgb ein" puts that subsection's text
// from the corpus into the text. Spacing and punctuation around a reference are kept; what is not
// recognised stays as spoken.
namespace SpokenLawReference {

// applyInsertCommands, then normalizeReferences.
QString process(const QString &text, LegalCorpus &corpus);
QString process(const QString &text);  // with LegalCorpus::shared()

QString applyInsertCommands(const QString &text, LegalCorpus &corpus);
QString normalizeReferences(const QString &text);

// The lines of subsection n ("(n) …" up to the next "(m)") of a section text, trimmed; none when
// the text has no such subsection.
std::optional<QString> absatzText(const QString &n, const QString &text);

// Whitespace-separated words that remember the space before them, so joining gives the text back.
namespace Tokenizer {

struct Token {
    QString raw;        // the white space before the word, then the word as dictated
    QString normalized; // the word without surrounding punctuation, lower-cased

    bool operator==(const Token &) const = default;
};

QList<Token> split(const QString &text);
QString join(const QList<Token> &tokens);
QString leadingWhitespace(const QString &text);
// The longest suffix of . , ; : ! ? ) " ' “ – characters.
QString trailingPunctuation(const QString &text);
// The longest prefix of the word-key punctuation, after the leading white space: "(" of "(paragraph".
QString leadingPunctuation(const QString &text);
// A word key: the fourteen punctuation characters removed at both ends, then lower-cased.
QString normalize(const QString &word);

} // namespace Tokenizer

} // namespace SpokenLawReference

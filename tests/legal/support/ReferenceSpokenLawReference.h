#pragma once

#include "legal/SpokenLawReference.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LegalCorpus;

// The law-reference pass and the number words as they were before their lookups were made
// hash-free: the equivalence test holds the program's against them.
namespace ReferenceGermanNumberWords {

std::optional<qint64> parseWord(const QString &word);
bool isNumberWord(const QString &word);
std::optional<QString> digits(const QStringList &words);

} // namespace ReferenceGermanNumberWords

namespace ReferenceSpokenLawReference {

QString process(const QString &text, LegalCorpus &corpus);
QString applyInsertCommands(const QString &text, LegalCorpus &corpus);
QString normalizeReferences(const QString &text);
std::optional<QString> absatzText(const QString &n, const QString &text);

namespace Tokenizer {

using SpokenLawReference::Tokenizer::Token;

QList<Token> split(const QString &text);
QString join(const QList<Token> &tokens);
QString leadingWhitespace(const QString &text);
QString trailingPunctuation(const QString &text);
QString leadingPunctuation(const QString &text);
QString normalize(const QString &word);

} // namespace Tokenizer

} // namespace ReferenceSpokenLawReference

#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

// Regular-expression replacement for the text passes. Patterns are always compiled with Unicode
// properties, or \b, \w, \s and \d would be ASCII-only. Templates are spliced by hand: "$N" is
// group N (a group that took no part gives nothing); Qt's own template syntax is "\N".
namespace PatternReplace {

QRegularExpression compile(const QString &pattern, bool caseInsensitive = false);

// Every non-overlapping match replaced by the template.
QString replaceAll(const QString &text, const QRegularExpression &re, const QString &replacementTemplate);

// Every non-overlapping match replaced by what the transform gives; no value keeps the match.
QString replaceAll(const QString &text, const QRegularExpression &re,
                   const std::function<std::optional<QString>(const QRegularExpressionMatch &)> &transform);

} // namespace PatternReplace

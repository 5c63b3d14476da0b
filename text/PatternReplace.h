#pragma once

#include "text/TextHelpers.h"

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

using Transform = std::function<std::optional<QString>(const QRegularExpressionMatch &)>;

// The same as replaceAll with a transform for a pattern that never matches the empty text, but
// the pattern is tried only at the places that `nextStart(text, from)` gives, anchored there: the
// first place from `from` on where a match may begin, or the size of the text. It must give every
// place where the pattern can begin a match, and may give others. Where such places are rare this
// saves the engine's scan of the whole text. A template argument, so that it is inlined.
template<qsizetype (*nextStart)(QStringView, qsizetype)>
QString replaceAllAt(const QString &text, const QRegularExpression &re, const Transform &transform)
{
    // The engine finds nothing in a text that is not well-formed UTF-16.
    if (!re.isValid() || !isWellFormedUtf16(text))
        return text;
    QString out;
    qsizetype copied = 0;
    const QStringView view(text);
    // Tried at each place in order, going on after each match as the engine's global search goes;
    // a place inside a surrogate pair is none for the engine.
    for (qsizetype at = nextStart(view, 0); at < view.size(); at = nextStart(view, at + 1)) {
        if (at > 0 && view[at].isLowSurrogate() && view[at - 1].isHighSurrogate())
            continue;
        // Checked once above: the engine would check the whole text again at every place.
        const QRegularExpressionMatch m =
            re.match(text, at, QRegularExpression::NormalMatch,
                     QRegularExpression::AnchorAtOffsetMatchOption | QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            continue;
        if (const std::optional<QString> replacement = transform(m)) {
            out += view.mid(copied, m.capturedStart() - copied);
            out += *replacement;
            copied = m.capturedEnd();
        }
        at = m.capturedEnd() - 1;
    }
    if (copied == 0 && out.isEmpty())
        return text;
    out += view.mid(copied);
    return out;
}

} // namespace PatternReplace

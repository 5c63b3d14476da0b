#include "text/WordRemoval.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"

#include <algorithm>

namespace {

char32_t codePointAt(const char16_t *s, qsizetype n, qsizetype i)
{
    if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    return s[i];
}

bool isAsciiLetter(char16_t c)
{
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

} // namespace

WordRemoval::WordRemoval(const QStringList &words) : m_words(words)
{
    QStringList alternatives;
    for (const QString &word : words) {
        alternatives << QRegularExpression::escape(word);
        m_shortest = m_shortest == 0 ? word.size() : std::min(m_shortest, word.size());
        m_longest = std::max(m_longest, word.size());
        Q_ASSERT(!word.isEmpty() && word.front().unicode() < 0x100);
        m_firstLetters.set(word.front().unicode());
    }
    m_pattern = PatternReplace::compile(QStringLiteral(R"((?<![\p{L}])(?:)") + alternatives.join(u'|')
                                            + QStringLiteral(R"()(?![\p{L}])[,]?[^\S\n]*)"),
                                        true);
}

QString WordRemoval::apply(const QString &text) const
{
    // The pattern engine matches nothing in broken UTF-16; neither does this pass.
    if (!isWellFormedUtf16(text))
        return text;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        if (s[i] < 0x80 && !isAsciiLetter(s[i])) {
            ++i;
            continue;
        }
        const char32_t c = codePointAt(s, n, i);
        if (!QChar::isLetter(c)) {
            i += QChar::requiresSurrogates(c) ? 2 : 1;
            continue;
        }
        // A match can only begin where a run of letters begins and must take the whole run.
        const qsizetype start = i;
        bool latin1 = true;
        while (i < n) {
            if (s[i] < 0x80) {
                if (!isAsciiLetter(s[i]))
                    break;
                ++i;
                continue;
            }
            const char32_t d = codePointAt(s, n, i);
            if (!QChar::isLetter(d))
                break;
            latin1 = latin1 && d < 0x100;
            i += QChar::requiresSurrogates(d) ? 2 : 1;
        }
        const qsizetype length = i - start;
        if (length < m_shortest || length > m_longest)
            continue;
        qsizetype end = -1;
        if (latin1) {
            // Within Latin-1 a case-insensitive match is a match of the lowered letters.
            const char16_t first = s[start];
            const char32_t lowered = first < 0x80 ? char32_t(first | 0x20) : QChar::toLower(char32_t(first));
            if (m_firstLetters.test(lowered) && m_words.containsLowered(QStringView(s + start, length))) {
                end = i;
                if (end < n && s[end] == u',')
                    ++end;
                while (end < n && s[end] != u'\n' && SpacingRules::isPatternSpace(s[end]))
                    ++end;
            }
        } else {
            const QRegularExpressionMatch m =
                m_pattern.match(text, start, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption
                                    | QRegularExpression::DontCheckSubjectStringMatchOption);
            if (m.hasMatch())
                end = m.capturedEnd();
        }
        if (end < 0)
            continue;
        out += QStringView(s + copied, start - copied);
        copied = end;
        i = std::max(i, end);
    }
    if (copied == 0)
        return text;
    out += QStringView(s + copied, n - copied);
    return out;
}

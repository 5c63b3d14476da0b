#include "text/InsertableText.h"

namespace InsertableText {

namespace {

// The code point at `at` and how many UTF-16 units it takes; a lone surrogate is itself.
std::pair<char32_t, qsizetype> codePointAt(const QString &text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[at + 1]), 2};
    return {c.unicode(), 1};
}

} // namespace

bool isForbidden(char32_t c)
{
    if (c == U'\n' || c == U'\t')
        return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff
        || (c >= 0xe0000 && c <= 0xe007f);
}

std::optional<char32_t> firstForbidden(const QString &text)
{
    for (qsizetype at = 0; at < text.size();) {
        const auto [c, units] = codePointAt(text, at);
        if (isForbidden(c))
            return c;
        at += units;
    }
    return std::nullopt;
}

QString cleaned(const QString &text)
{
    if (!firstForbidden(text))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const auto [c, units] = codePointAt(text, at);
        if (!isForbidden(c))
            kept.append(QStringView(text).sliced(at, units));
        at += units;
    }
    return kept;
}

} // namespace InsertableText

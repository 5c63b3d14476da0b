#include "text/InsertableText.h"

#include <algorithm>

namespace InsertableText {

bool isForbidden(char16_t c)
{
    if (c == u'\n' || c == u'\t')
        return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString cleaned(const QString &text)
{
    const auto forbidden = [](QChar c) { return isForbidden(c.unicode()); };
    if (std::none_of(text.cbegin(), text.cend(), forbidden))
        return text;
    QString kept = text;
    kept.removeIf(forbidden);
    return kept;
}

} // namespace InsertableText

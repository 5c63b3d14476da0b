#include "app/HistorySearchFolding.h"

#include <cstring>

namespace {

// Whether the text is composed already: every character is one that composition leaves as it is
// and that no mark after it could join (below the combining marks, or the typographic
// punctuation and currency signs of dictated text, without the two spaces that stand for others).
bool composedAlready(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x300 || (u >= 0x2010 && u <= 0x205E) || (u >= 0x20A0 && u <= 0x20C0))
            continue;
        return false;
    }
    return true;
}

} // namespace

namespace HistorySearchFolding {

QByteArray folded(const QString &text)
{
    const QString composed = composedAlready(text) ? text : text.normalized(QString::NormalizationForm_C);
    // Four bytes of UTF-8 at most for each UTF-16 unit; the rest is handed back below.
    QByteArray out(composed.size() * 4, Qt::Uninitialized);
    char *w = out.data();
    const auto *at = reinterpret_cast<const char16_t *>(composed.utf16());
    const char16_t *const end = at + composed.size();
    while (at < end) {
        char32_t c = *at++;
        if (c < 0x80) {
            *w++ = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && at < end && QChar::isLowSurrogate(*at))
            c = QChar::surrogateToUcs4(char16_t(c), *at++);
        const char32_t f = QChar::toCaseFolded(c);
        if (f < 0x800) {
            *w++ = char(0xC0 | (f >> 6));
        } else {
            if (f < 0x10000) {
                *w++ = char(0xE0 | (f >> 12));
            } else {
                *w++ = char(0xF0 | (f >> 18));
                *w++ = char(0x80 | ((f >> 12) & 0x3F));
            }
            *w++ = char(0x80 | ((f >> 6) & 0x3F));
        }
        *w++ = char(0x80 | (f & 0x3F));
    }
    out.truncate(w - out.constData());
    out.squeeze();
    return out;
}

bool holds(const QByteArray &haystack, const QByteArray &needle)
{
    return memmem(haystack.constData(), size_t(haystack.size()), needle.constData(), size_t(needle.size())) != nullptr;
}

} // namespace HistorySearchFolding

#include "text/TextScan.h"

qsizetype findAsciiDigit(QStringView text, qsizetype from)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(short(u'0'));
    const __m128i span = _mm_set1_epi16(short(9));
    const __m128i none = _mm_setzero_si128();
    for (; from + 8 <= n; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, zero), span), none);
        if (const int mask = _mm_movemask_epi8(digit))
            return from + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; from < n; ++from) {
        if (s[from] >= u'0' && s[from] <= u'9')
            return from;
    }
    return n;
}

bool holds(QStringView text, QStringView needle)
{
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t *s = text.utf16();
    const char16_t *w = needle.utf16();
    const char16_t first = w[0];
    if (m == 1) {
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] == first)
                return true;
        }
        return false;
    }
    const char16_t second = w[1];
    const auto matchesAt = [&](qsizetype i) {
        qsizetype k = 2;
        while (k < m && s[i + k] == w[k])
            ++k;
        return k == m;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight places at a time: where the first two units match, the rest is compared.
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i seconds = _mm_set1_epi16(short(second));
    for (; i + 8 + m - 1 <= n; i += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 1));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(here, firsts), _mm_cmpeq_epi16(next, seconds))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (matchesAt(i + bit / 2))
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (s[i] == first && s[i + 1] == second && matchesAt(i))
            return true;
    }
    return false;
}

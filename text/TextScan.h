#pragma once

#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Scans for the quick tests and searches of the text passes, eight UTF-16 units at a time where
// the processor has SSE2: only the passes that look for a few characters include this.

// Whether the text holds the needle, for the quick tests before a pass: one plain loop that the
// compiler keeps tight, cheaper on a few thousand units than Qt's general search.
bool holds(QStringView text, QStringView needle);

// The first place from `from` on that holds one of `units`, or the size of the text: a pass that
// acts only next to a few characters looks for them eight units at a time.
template<char16_t... units>
qsizetype findAnyOf(QStringView text, qsizetype from)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
#if defined(__SSE2__)
    for (; from + 8 <= n; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi16(block, _mm_set1_epi16(short(units))))), ...);
        if (const int mask = _mm_movemask_epi8(hit))
            return from + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; from < n; ++from) {
        if (((s[from] == units) || ...))
            return from;
    }
    return n;
}

// The first place from `from` on that holds an ASCII digit, or the size of the text.
qsizetype findAsciiDigit(QStringView text, qsizetype from);

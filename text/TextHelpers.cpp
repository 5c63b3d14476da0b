#include "text/TextHelpers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isNfcStable(char16_t c)
{
    return c < 0x300 || (c >= 0x2010 && c < 0x20C0);
}

} // namespace

QString toNfc(const QString &text)
{
    // Below U+0300 and from U+2010 to U+20BF (dashes, quotes, currency signs) every character is a
    // starter that stays as it is and composes with no other character, so a text of them is in
    // NFC already; Qt would still copy it.
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every pass normalises its input, so this test runs many times on the same dictation.
    const __m128i lowLimit = _mm_set1_epi16(short(0x2FF));
    const __m128i punctuationStart = _mm_set1_epi16(short(0x2010));
    const __m128i punctuationSpan = _mm_set1_epi16(short(0x20BF - 0x2010));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(units, lowLimit), zero);
        const __m128i punctuation =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, punctuationStart), punctuationSpan), zero);
        if (_mm_movemask_epi8(_mm_or_si128(low, punctuation)) != 0xFFFF)
            break;
    }
#endif
    while (i < n && isNfcStable(s[i]))
        ++i;
    if (i == n)
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool isWellFormedUtf16(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Asked before every pass that stands for a pattern: eight units at a time up to a surrogate.
    const __m128i surrogateStart = _mm_set1_epi16(short(0xD800));
    const __m128i surrogateSpan = _mm_set1_epi16(short(0x7FF));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i surrogate =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, surrogateStart), surrogateSpan), zero);
        if (_mm_movemask_epi8(surrogate) != 0)
            return text.isValidUtf16();
    }
#endif
    for (; i < n; ++i) {
        if ((s[i] & 0xF800) == 0xD800)
            return text.isValidUtf16();
    }
    return true;
}

bool textEquals(const QString &a, const QString &b)
{
    return a == b || toNfc(a) == toNfc(b);
}

namespace {

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    return text.at(i).unicode();
}

// Code points that extend the character before them instead of starting one.
bool extendsCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return c == 0x200C || c == 0x200D;
    }
}

} // namespace

namespace {

// White space among the units below U+0300, where no combining mark and no surrogate stands.
bool isLowSpace(char16_t unit)
{
    return unit == u' ' || (unit >= 0x09 && unit <= 0x0D) || unit == 0x85 || unit == 0xA0;
}

#if defined(__SSE2__)
// For sixteen units from `s`: bit k set where unit k is white space, or -1 when a unit of them
// lies at U+0300 or beyond, where combining marks and surrogates need the unit-by-unit rules.
int lowSpaceMask(const char16_t *s)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(short(0x2FF));
    const __m128i low = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(a, limit), zero),
                                      _mm_cmpeq_epi16(_mm_subs_epu16(b, limit), zero));
    if (_mm_movemask_epi8(low) != 0xFFFF)
        return -1;
    const auto space = [&](__m128i v) {
        const __m128i control = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(short(0x09))), _mm_set1_epi16(short(0x0D - 0x09))), zero);
        return _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(0x20)))),
                            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(0x85))),
                                         _mm_cmpeq_epi16(v, _mm_set1_epi16(short(0xA0)))));
    };
    return _mm_movemask_epi8(_mm_packs_epi16(space(a), space(b)));
}
#endif

} // namespace

QList<WordSpan> wordSpans(QStringView text)
{
    // Written in place: German words average well over five letters with their blank, so the
    // first size mostly holds them all.
    QList<WordSpan> spans(text.size() / 6 + 4);
    WordSpan *written = spans.data();
    qsizetype count = 0;
    const auto push = [&](const WordSpan &span) {
        if (count == spans.size()) {
            spans.resize(2 * spans.size());
            written = spans.data();
        }
        written[count++] = span;
    };
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype gapStart = 0;
    qsizetype wordStart = 0;
    bool inWord = false;
    // A combining mark at the very start has no space before it: it begins a word.
    bool afterSpace = false;
    for (qsizetype i = 0; i < n;) {
#if defined(__SSE2__)
        // Sixteen units below U+0300 at a time: only the changes between word and white space cost.
        if (i + 16 <= n) {
            if (const int mask = lowSpaceMask(s + i); mask >= 0) {
                const unsigned spaces = unsigned(mask);
                const unsigned letters = ~spaces & 0xFFFFu;
                unsigned k = 0;
                while (k < 16) {
                    const unsigned rest = (inWord ? spaces : letters) >> k;
                    if (rest == 0)
                        break;
                    k += unsigned(__builtin_ctz(rest));
                    if (inWord) {
                        push(WordSpan{gapStart, wordStart, i + k});
                        gapStart = i + k;
                    } else {
                        wordStart = i + k;
                    }
                    inWord = !inWord;
                }
                afterSpace = (spaces >> 15) & 1u;
                i += 16;
                continue;
            }
        }
#endif
        const char16_t unit = s[i];
        qsizetype width = 1;
        bool space;
        if (unit < 0x300) {
            // No combining mark and no surrogate down here.
            space = isLowSpace(unit);
        } else {
            const char32_t c = codePointAt(text, i);
            width = QChar::requiresSurrogates(c) ? 2 : 1;
            space = QChar::isSpace(c) || (afterSpace && extendsCharacter(c));
        }
        if (space && inWord) {
            push(WordSpan{gapStart, wordStart, i});
            gapStart = i;
            inWord = false;
        } else if (!space && !inWord) {
            wordStart = i;
            inWord = true;
        }
        afterSpace = space;
        i += width;
    }
    if (inWord)
        push(WordSpan{gapStart, wordStart, n});
    spans.resize(count);
    return spans;
}

QStringList splitWords(const QString &text)
{
    QStringList words;
    for (const WordSpan &span : wordSpans(text))
        words.append(text.mid(span.wordStart, span.wordEnd - span.wordStart));
    return words;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isWordKeyTrimCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'(':
    case u')':
    case u'"':
    case u'\'':
    case u'\u201E':
    case u'\u201C':
    case u'\u2013':
    case u'\u2014':
        return true;
    default:
        return false;
    }
}

QString lowerCase(const QString &text)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Dashes, quotes and currency signs have no case; any other unit past Latin-1 goes to Qt.
        if (c >= 0x100 && !(c >= 0x2000 && c < 0x20D0))
            return text.toLower();
        if (firstUpper < 0 && ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)))
            firstUpper = i;
    }
    if (firstUpper < 0)
        return text;
    QString out(n, Qt::Uninitialized);
    char16_t *at = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        at[i] = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? char16_t(c + 0x20) : c;
    }
    return out;
}

QStringView trimWordKeyCharacters(QStringView word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && isWordKeyTrimCharacter(word.at(begin)))
        ++begin;
    while (end > begin && isWordKeyTrimCharacter(word.at(end - 1)))
        --end;
    return word.mid(begin, end - begin);
}

QString wordKey(QStringView word)
{
    const QStringView trimmed = trimWordKeyCharacters(word);
    if (trimmed.isEmpty())
        return trimmed.toString().toLower();
    // Latin-1 letters lower to Latin-1 letters one for one; only other words need Qt's full mapping.
    QString key(trimmed.size(), Qt::Uninitialized);
    char16_t *at = reinterpret_cast<char16_t *>(key.data());
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u >= 0x100)
            return trimmed.toString().toLower();
        *at++ = u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u) : char16_t(QChar::toLower(u));
    }
    return key;
}

namespace {

char16_t foldedUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

} // namespace

QString foldedUnits(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *at = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight ASCII units at a time; a block with any other unit goes through Qt's folding below.
    const __m128i asciiLimit = _mm_set1_epi16(short(0x7F));
    const __m128i upperStart = _mm_set1_epi16(short(u'A'));
    const __m128i upperSpan = _mm_set1_epi16(short(u'Z' - u'A'));
    const __m128i caseBit = _mm_set1_epi16(short(0x20));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, asciiLimit), zero)) != 0xFFFF) {
            for (qsizetype k = i; k < i + 8; ++k)
                at[k] = foldedUnit(s[k]);
            continue;
        }
        const __m128i upper =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, upperStart), upperSpan), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + i), _mm_or_si128(units, _mm_and_si128(upper, caseBit)));
    }
#endif
    for (; i < n; ++i)
        at[i] = foldedUnit(s[i]);
    return out;
}


#include "legal/SpokenLawWords.h"

#include "legal/SpokenLawReference.h"
#include "text/TextScan.h"

namespace SpokenLawReference {

namespace {

constexpr char16_t kTrailingPunctuation[] = u".,;:!?)\"'\u201C\u2013";

bool isIn(QChar c, const char16_t *set)
{
    for (const char16_t *p = set; *p; ++p) {
        if (c.unicode() == *p)
            return true;
    }
    return false;
}

// Lowers the letters that can stand in a marker word: every character whose lower case is one of
// them is ASCII or Latin-1.
char16_t lowerLatin1(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 0x20);
    return c;
}

// Whether some word of the text, lowered, could hold `needle` (lower-case ASCII and Latin-1
// letters, beginning with the ASCII letter `first`). A cheap superset: it only decides whether a
// pass needs to read the text at all. Only `first` and its capital lower to `first`, so only the
// places that hold one of them are compared, found eight units at a time.
template<char16_t first>
bool mayHold(QStringView text, QStringView needle)
{
    static_assert(first >= u'a' && first <= u'z');
    Q_ASSERT(!needle.isEmpty() && needle[0] == first);
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    for (qsizetype i = findAnyOf<first, char16_t(first - 0x20)>(text, 0); i + m <= n;
         i = findAnyOf<first, char16_t(first - 0x20)>(text, i + 1)) {
        qsizetype k = 1;
        while (k < m && lowerLatin1(text[i + k].unicode()) == needle[k].unicode())
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

} // namespace

namespace detail {

QString replacement(const Word &first, const QString &body, const Word &last)
{
    const QString firstRaw = first.raw.toString();
    QString after = Tokenizer::trailingPunctuation(last.raw.toString());
    // The clean-up's closing full stop after "… ein" would follow the section's own.
    if (after.startsWith(u'.') && !body.isEmpty() && (body.back() == u'.' || body.back() == u'!' || body.back() == u'?'))
        after.remove(0, 1);
    return Tokenizer::leadingWhitespace(firstRaw) + Tokenizer::leadingPunctuation(firstRaw) + body + after;
}


// Every paragraph marker holds "para" or is "§".
bool mayHoldParagraphMarker(QStringView text)
{
    return text.contains(u'§') || mayHold<u'p'>(text, u"para");
}

// Every word that starts an insert command ("füge", "fuege", "einfügen", "einfuegen") holds
// "füge" or "fuege".
bool mayHoldInsertWord(QStringView text)
{
    return mayHold<u'f'>(text, u"f\u00FCge") || mayHold<u'f'>(text, u"fuege");
}

} // namespace detail

namespace Tokenizer {

QString normalize(const QString &word)
{
    return wordKey(word);
}

QList<Token> split(const QString &text)
{
    // The same word boundaries as every other pass of the pipeline.
    QList<Token> tokens;
    qsizetype consumed = 0;
    for (const WordSpan &span : wordSpans(text)) {
        tokens.append(Token{text.sliced(span.gapStart, span.wordEnd - span.gapStart),
                            normalize(text.sliced(span.wordStart, span.wordEnd - span.wordStart))});
        consumed = span.wordEnd;
    }
    if (consumed < text.size())
        tokens.append(Token{text.sliced(consumed), QString()});
    return tokens;
}

QString join(const QList<Token> &tokens)
{
    QString out;
    for (const Token &token : tokens) {
        if (token.normalized.isEmpty() && !token.raw.isEmpty() && !token.raw.front().isSpace() && !out.isEmpty()
            && !out.back().isSpace())
            out.append(QLatin1Char(' '));
        out.append(token.raw);
    }
    return out;
}

QString leadingWhitespace(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end].isSpace())
        ++end;
    return text.left(end);
}

QString trailingPunctuation(const QString &text)
{
    qsizetype begin = text.size();
    while (begin > 0 && isIn(text[begin - 1], kTrailingPunctuation))
        --begin;
    return text.mid(begin);
}

QString leadingPunctuation(const QString &text)
{
    const qsizetype begin = leadingWhitespace(text).size();
    qsizetype end = begin;
    while (end < text.size() && isWordKeyTrimCharacter(text[end]))
        ++end;
    // A word of punctuation only has no reference in it to keep apart from.
    if (end == text.size())
        return {};
    return text.sliced(begin, end - begin);
}

} // namespace Tokenizer


} // namespace SpokenLawReference

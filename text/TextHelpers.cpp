#include "text/TextHelpers.h"

QString toNfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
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

QList<WordSpan> wordSpans(QStringView text)
{
    QList<WordSpan> spans;
    WordSpan current;
    bool inWord = false;
    bool afterSpace = false;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        const qsizetype width = QChar::requiresSurrogates(c) ? 2 : 1;
        const bool space = QChar::isSpace(c) || (afterSpace && extendsCharacter(c));
        if (space && inWord) {
            current.wordEnd = i;
            spans.append(current);
            current = WordSpan{i, i, i};
            inWord = false;
        } else if (!space && !inWord) {
            current.wordStart = i;
            inWord = true;
        }
        afterSpace = space;
        i += width;
    }
    if (inWord) {
        current.wordEnd = text.size();
        spans.append(current);
    }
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
    return trimWordKeyCharacters(word).toString().toLower();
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
    for (const QChar c : text)
        *at++ = foldedUnit(c.unicode());
    return out;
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
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (s[i] != first || s[i + 1] != second)
            continue;
        qsizetype k = 2;
        while (k < m && s[i + k] == w[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

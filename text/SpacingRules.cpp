#include "text/SpacingRules.h"

#include <algorithm>

namespace SpacingRules {

namespace {

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return 0;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

// The code point that ends just before `end`, or 0.
char32_t codePointBefore(QStringView text, qsizetype end)
{
    if (end <= 0 || end > text.size())
        return 0;
    if (text[end - 1].isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

bool isSpaceAt(QStringView text, qsizetype i)
{
    return isPatternSpace(text[i].unicode());
}

bool isDecimalDigit(char32_t c)
{
    return c != 0 && QChar::category(c) == QChar::Number_DecimalDigit;
}

bool isLetterOrNumber(char32_t c)
{
    return c != 0 && (QChar::isLetter(c) || QChar::isNumber(c));
}

bool isMark(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'!':
    case u'?':
        return true;
    default:
        return false;
    }
}

// Drops every run of white space that a character accepted by `closes` follows.
template<typename Closes>
QString removeSpaceBefore(QStringView text, Closes closes)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isSpaceAt(text, i)) {
            out += text[i];
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isSpaceAt(text, j))
            ++j;
        if (j < n && closes(text[j])) {
            out += text[j];
            i = j + 1;
        } else {
            out += text.mid(i, j - i);
            i = j;
        }
    }
    return out;
}

} // namespace

bool isPatternSpace(char32_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        break;
    }
    if (c >= 0x2000 && c <= 0x200A)
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString removeBlankBeforeMark(QStringView text)
{
    return removeSpaceBefore(text, isMark);
}

QString removeBlankBefore(QStringView text, QChar closing)
{
    return removeSpaceBefore(text, [closing](QChar c) { return c == closing; });
}

QString removeBlankAfter(QStringView text, QChar opening)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        out += text[i];
        if (text[i] == opening) {
            ++i;
            while (i < n && isSpaceAt(text, i))
                ++i;
        } else {
            ++i;
        }
    }
    return out;
}

QString addBlankAfterSeparator(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        out += c;
        if (c != u',' && c != u';' && c != u':')
            continue;
        if (i + 1 >= n)
            continue;
        const char32_t next = codePointAt(text, i + 1);
        if (isPatternSpace(next))
            continue;
        if (c != u';' && isDecimalDigit(codePointBefore(text, i)) && isDecimalDigit(next))
            continue;
        out += u' ';
    }
    return out;
}

QString addBlankAfterSentenceEnd(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        out += c;
        if (c != u'!' && c != u'?' && c != u'.')
            continue;
        const char32_t next = codePointAt(text, i + 1);
        if (next == 0 || !QChar::isLetter(next))
            continue;
        if (c == u'.' && isLetterOrNumber(codePointBefore(text, i)) && QChar::category(next) == QChar::Letter_Lowercase)
            continue;
        out += u' ';
    }
    return out;
}

QString collapseHorizontalRuns(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c != u' ' && c != u'\t') {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        if (j - i >= 2)
            out += u' ';
        else
            out += c;
        i = j;
    }
    return out;
}

QString removeBlanksBeforeLineFeed(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u' ') {
            out += text[i];
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == u' ')
            ++j;
        if (!(j < n && text[j] == u'\n'))
            out += text.mid(i, j - i);
        i = j;
    }
    return out;
}

QString removeBlanksAfterLineFeed(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        out += text[i];
        if (text[i] == u'\n') {
            ++i;
            while (i < n && text[i] == u' ')
                ++i;
        } else {
            ++i;
        }
    }
    return out;
}

QString limitLineFeeds(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'\n') {
            out += text[i];
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == u'\n')
            ++j;
        out += text.mid(i, std::min<qsizetype>(j - i, 2));
        i = j;
    }
    return out;
}

QString collapseRepeatedMarks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        out += c;
        ++i;
        if (isMark(c)) {
            while (i < n && text[i] == c)
                ++i;
        }
    }
    return out;
}

} // namespace SpacingRules

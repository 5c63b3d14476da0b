#include "text/SpacingRules.h"

#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <algorithm>
#include <cstring>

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

bool isDecimalDigit(char32_t c)
{
    if (c < 0x80)
        return c >= u'0' && c <= u'9';
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

bool isLetterOrNumber(char32_t c)
{
    return c != 0 && (QChar::isLetter(c) || QChar::isNumber(c));
}

bool isMark(char16_t c)
{
    switch (c) {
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

qsizetype findMark(const QChar *s, qsizetype from, qsizetype n)
{
    return findAnyOf<u',', u'.', u';', u':', u'!', u'?'>(QStringView(s, n), from);
}

template<char16_t... units>
qsizetype findAny(const QChar *s, qsizetype from, qsizetype n)
{
    return findAnyOf<units...>(QStringView(s, n), from);
}

// The output of a pass, written straight into a buffer of its final capacity.
class Writer {
public:
    explicit Writer(qsizetype capacity) : m_out(capacity, Qt::Uninitialized), m_begin(m_out.data()), m_at(m_begin) {}
    void put(QChar c) { *m_at++ = c; }
    void put(QStringView part)
    {
        std::memcpy(static_cast<void *>(m_at), part.data(), size_t(part.size()) * sizeof(QChar));
        m_at += part.size();
    }
    QString finish()
    {
        m_out.truncate(m_at - m_begin);
        return std::move(m_out);
    }

private:
    QString m_out;
    QChar *m_begin;
    QChar *m_at;
};

// Drops every run of white space that a character accepted by `closes` follows; `findNext` gives
// the next place of such a character.
template<typename Closes, typename FindNext>
QString removeSpaceBefore(const QString &text, Closes closes, FindNext findNext)
{
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    qsizetype first = -1;
    for (qsizetype i = findNext(s, 1, n); i < n && first < 0; i = findNext(s, i + 1, n)) {
        if (isPatternSpace(s[i - 1].unicode()))
            first = i - 1;
    }
    if (first < 0)
        return text;
    while (first > 0 && isPatternSpace(s[first - 1].unicode()))
        --first;
    Writer out(n);
    out.put(QStringView(s, first));
    qsizetype i = first;
    while (i < n) {
        if (!isPatternSpace(s[i].unicode())) {
            out.put(s[i]);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isPatternSpace(s[j].unicode()))
            ++j;
        if (j < n && closes(s[j].unicode())) {
            out.put(s[j]);
            i = j + 1;
        } else {
            out.put(QStringView(s + i, j - i));
            i = j;
        }
    }
    return out.finish();
}

} // namespace

bool isPatternSpaceBeyondAscii(char32_t c)
{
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

QString removeBlankBeforeMark(const QString &text)
{
    return removeSpaceBefore(text, isMark, findMark);
}

QString removeBlankBefore(const QString &text, QChar closing)
{
    if (!text.contains(closing))
        return text;
    return removeSpaceBefore(text, [closing](char16_t c) { return c == closing.unicode(); },
                             [closing](const QChar *s, qsizetype from, qsizetype n) {
                                 const qsizetype at = QStringView(s, n).indexOf(closing, from);
                                 return at < 0 ? n : at;
                             });
}

QString removeBlankAfter(const QString &text, QChar opening)
{
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    qsizetype i = text.indexOf(opening);
    while (i >= 0 && !(i + 1 < n && isPatternSpace(s[i + 1].unicode())))
        i = text.indexOf(opening, i + 1);
    if (i < 0)
        return text;
    Writer out(n);
    out.put(QStringView(s, i));
    while (i < n) {
        out.put(s[i]);
        if (s[i] == opening) {
            ++i;
            while (i < n && isPatternSpace(s[i].unicode()))
                ++i;
        } else {
            ++i;
        }
    }
    return out.finish();
}

namespace {

// For a separator at `i`.
bool needsBlankAfterSeparator(QStringView text, qsizetype i)
{
    if (i + 1 >= text.size())
        return false;
    const char32_t next = codePointAt(text, i + 1);
    if (isPatternSpace(next))
        return false;
    return text[i] == u';' || !(isDecimalDigit(codePointBefore(text, i)) && isDecimalDigit(next));
}

// For a sentence mark at `i`.
bool needsBlankAfterSentenceEnd(QStringView text, qsizetype i)
{
    const char32_t next = codePointAt(text, i + 1);
    if (next == 0 || !QChar::isLetter(next))
        return false;
    return !(text[i] == u'.' && isLetterOrNumber(codePointBefore(text, i))
             && QChar::category(next) == QChar::Letter_Lowercase);
}

// Puts a blank after every mark that `isCandidate` accepts and `needsBlank` picks; most texts need
// none or a few, so the text is copied in runs and not at all when nothing changes.
template<typename FindCandidate, typename NeedsBlank>
QString addBlankAfter(const QString &text, FindCandidate findCandidate, NeedsBlank needsBlank)
{
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    const auto next = [&](qsizetype from) {
        for (qsizetype i = findCandidate(s, from, n); i < n; i = findCandidate(s, i + 1, n)) {
            if (needsBlank(text, i))
                return i;
        }
        return n;
    };
    qsizetype i = next(0);
    if (i == n)
        return text;
    Writer out(2 * n);
    qsizetype copied = 0;
    for (; i < n; i = next(i + 1)) {
        out.put(QStringView(text).mid(copied, i + 1 - copied));
        out.put(u' ');
        copied = i + 1;
    }
    out.put(QStringView(text).mid(copied));
    return out.finish();
}

} // namespace

QString addBlankAfterSeparator(const QString &text)
{
    return addBlankAfter(text, findAny<u',', u';', u':'>, needsBlankAfterSeparator);
}

QString joinColonBetweenDigits(const QString &text)
{
    const qsizetype n = text.size();
    const auto joinsAt = [&](qsizetype colon) {
        if (!isDecimalDigit(codePointBefore(text, colon)))
            return qsizetype(-1);
        qsizetype next = colon + 1;
        while (next < n && (text[next] == u' ' || text[next] == u'\t'))
            ++next;
        return next > colon + 1 && isDecimalDigit(codePointAt(text, next)) ? next : qsizetype(-1);
    };
    qsizetype colon = text.indexOf(u':');
    while (colon >= 0 && joinsAt(colon) < 0)
        colon = text.indexOf(u':', colon + 1);
    if (colon < 0)
        return text;
    Writer out(n);
    qsizetype copied = 0;
    for (; colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        const qsizetype next = joinsAt(colon);
        if (next < 0)
            continue;
        out.put(QStringView(text).mid(copied, colon + 1 - copied));
        copied = next;
    }
    out.put(QStringView(text).mid(copied));
    return out.finish();
}

QString addBlankAfterSentenceEnd(const QString &text)
{
    return addBlankAfter(text, findAny<u'!', u'?', u'.'>, needsBlankAfterSentenceEnd);
}

QString collapseHorizontalRuns(const QString &text)
{
    if (!text.contains(u'\t') && !holds(text, u"  "))
        return text;
    const qsizetype n = text.size();
    Writer out(n);
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c != u' ' && c != u'\t') {
            out.put(c);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        out.put(j - i >= 2 ? QChar(u' ') : c);
        i = j;
    }
    return out.finish();
}

QString removeBlanksBeforeLineFeed(const QString &text)
{
    if (!holds(text, u" \n"))
        return text;
    const qsizetype n = text.size();
    Writer out(n);
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u' ') {
            out.put(text[i]);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == u' ')
            ++j;
        if (!(j < n && text[j] == u'\n'))
            out.put(QStringView(text).mid(i, j - i));
        i = j;
    }
    return out.finish();
}

QString removeBlanksAfterLineFeed(const QString &text)
{
    if (!holds(text, u"\n "))
        return text;
    const qsizetype n = text.size();
    Writer out(n);
    for (qsizetype i = 0; i < n;) {
        out.put(text[i]);
        if (text[i] == u'\n') {
            ++i;
            while (i < n && text[i] == u' ')
                ++i;
        } else {
            ++i;
        }
    }
    return out.finish();
}

QString limitLineFeeds(const QString &text)
{
    if (!holds(text, u"\n\n\n"))
        return text;
    const qsizetype n = text.size();
    Writer out(n);
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'\n') {
            out.put(text[i]);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == u'\n')
            ++j;
        out.put(QStringView(text).mid(i, std::min<qsizetype>(j - i, 2)));
        i = j;
    }
    return out.finish();
}

QString collapseRepeatedMarks(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    qsizetype first = -1;
    for (qsizetype i = findMark(s, 1, n); i < n && first < 0; i = findMark(s, i + 1, n)) {
        if (s[i] == s[i - 1])
            first = i;
    }
    if (first < 0)
        return text;
    Writer out(n);
    out.put(QStringView(s, first));
    for (qsizetype i = first; i < n;) {
        const QChar c = s[i];
        if (isMark(c.unicode()) && i > 0 && s[i - 1] == c) {
            ++i;
            continue;
        }
        out.put(c);
        ++i;
    }
    return out.finish();
}

} // namespace SpacingRules

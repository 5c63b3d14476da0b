#include "text/TextHelpers.h"

QString toNfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool textEquals(const QString &a, const QString &b)
{
    return a == b || toNfc(a) == toNfc(b);
}

QStringList splitWords(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every white-space character lies in the basic plane, so a surrogate is never a separator.
        if (text.at(i).isSpace()) {
            if (start >= 0)
                words.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        words.append(text.mid(start));
    return words;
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

QString wordKey(const QString &word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && isWordKeyTrimCharacter(word.at(begin)))
        ++begin;
    while (end > begin && isWordKeyTrimCharacter(word.at(end - 1)))
        --end;
    return word.mid(begin, end - begin).toLower();
}

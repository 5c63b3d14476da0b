#include "app/SplitWords.h"

#include <QTextBoundaryFinder>

namespace {

bool isWhiteSpace(char32_t c)
{
    // The Unicode White_Space property, in full.
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

QStringList splitWords(const QString &text)
{
    QStringList words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype wordStart = -1;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0 || end <= start)
            end = text.size();
        const char32_t first = QStringView(text).mid(start, end - start).toUcs4().value(0);
        if (isWhiteSpace(first)) {
            if (wordStart >= 0)
                words.append(text.mid(wordStart, start - wordStart));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = start;
        }
        start = end;
    }
    if (wordStart >= 0)
        words.append(text.mid(wordStart));
    return words;
}

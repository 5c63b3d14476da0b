#include "text/SentenceOpeners.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <QList>
#include <QRegularExpression>

namespace SentenceOpeners {

namespace {

struct Opener {
    QString words;
    QRegularExpression pattern;
};

const QList<Opener> &openers()
{
    static const QList<Opener> list = [] {
        QList<Opener> out;
        // A sentence made of the openers' words alone, to its end.
        const QString openersAlone = QStringLiteral(R"((?!(?:(?:also|nun|ja|gut|okay|ok)\b,?+[^\S\n]*+)++(?:[.!?\n]|$)))");
        for (const char16_t *opener : {u"also", u"nun ja", u"nun", u"gut", u"okay", u"ok", u"ja also"}) {
            const QString words = QString::fromUtf16(opener);
            // Not in a sentence of openers alone, up to its mark or its line's end: "Gut.", "Nun
            // ja." or "okay" as a dictation's only word is what was said.
            const QString pattern = QStringLiteral(R"((^|[.!?]\s+))") + openersAlone + QRegularExpression::escape(words)
                + QStringLiteral(R"(\b[,]?\s*)");
            out.append({words, PatternReplace::compile(pattern, true)});
        }
        return out;
    }();
    return list;
}

// The openers that the folded text holds where one could stand, one bit each in the list's order:
// at the start, or behind white space or a comma. Most places that hold an opener's letters are
// inside other words ("Wohnung", "Kostenvoranschlag"). A comma counts, since removing an opener
// with its comma but no space ("also,nun") leaves the next word behind the kept white space.
unsigned placedOpeners(QStringView folded)
{
    const QList<Opener> &list = openers();
    unsigned found = 0;
    // Each opener begins with one of these letters.
    for (qsizetype i = findAnyOf<u'a', u'n', u'g', u'o', u'j'>(folded, 0); i < folded.size();
         i = findAnyOf<u'a', u'n', u'g', u'o', u'j'>(folded, i + 1)) {
        const char16_t c = folded[i].unicode();
        if (i > 0) {
            const char16_t before = folded[i - 1].unicode();
            if (before != u',' && !SpacingRules::isPatternSpace(before))
                continue;
        }
        const QStringView rest = folded.mid(i);
        for (qsizetype k = 0; k < list.size(); ++k) {
            if (list[k].words[0] == c && rest.startsWith(list[k].words))
                found |= 1u << k;
        }
    }
    return found;
}

} // namespace

// A removal never makes an opener's letters appear, so an opener that the text does not hold at
// such a place cannot match and its pass is skipped.
QString remove(const QString &text)
{
    const unsigned placed = placedOpeners(foldedUnits(text));
    QString out = text;
    const QList<Opener> &list = openers();
    for (qsizetype k = 0; k < list.size(); ++k) {
        if (placed & (1u << k))
            out = PatternReplace::replaceAll(out, list[k].pattern, QStringLiteral("$1"));
    }
    return out;
}

} // namespace SentenceOpeners

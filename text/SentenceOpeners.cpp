#include "text/SentenceOpeners.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"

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
        for (const char16_t *opener : {u"also", u"nun ja", u"nun", u"gut", u"okay", u"ok", u"ja also"}) {
            const QString words = QString::fromUtf16(opener);
            const QString pattern = QStringLiteral(R"((^|[.!?]\s+))") + QRegularExpression::escape(words)
                + QStringLiteral(R"(\b[,]?\s*)");
            out.append({words, PatternReplace::compile(pattern, true)});
        }
        return out;
    }();
    return list;
}

// Whether the folded text holds the words where an opener could stand: at the start, or behind
// white space or a comma. Most places that hold an opener's letters are inside other words
// ("Wohnung", "Kostenvoranschlag"). A comma counts, since removing an opener with its comma but no
// space ("also,nun") leaves the next word behind the kept white space.
bool mayStandAtSentenceStart(QStringView folded, QStringView words)
{
    for (qsizetype at = folded.indexOf(words); at >= 0; at = folded.indexOf(words, at + 1)) {
        if (at == 0)
            return true;
        const char16_t before = folded[at - 1].unicode();
        if (before == u',' || SpacingRules::isPatternSpace(before))
            return true;
    }
    return false;
}

} // namespace

// A removal never makes an opener's letters appear, so an opener that the text does not hold at
// such a place cannot match and its pass is skipped.
QString remove(const QString &text)
{
    const QString folded = foldedUnits(text);
    // "nun ja" holds "nun", "okay" holds "ok" and "ja also" holds "also": without the short one
    // the long one need not be looked for.
    const bool nun = holds(folded, u"nun");
    const bool ok = holds(folded, u"ok");
    const bool also = holds(folded, u"also");
    const auto mayHold = [&](const QString &words) {
        if ((words.startsWith(u"nun") && !nun) || (words.startsWith(u"ok") && !ok) || (words.endsWith(u"also") && !also))
            return false;
        return mayStandAtSentenceStart(folded, words);
    };
    QString out = text;
    for (const Opener &opener : openers()) {
        if (mayHold(opener.words))
            out = PatternReplace::replaceAll(out, opener.pattern, QStringLiteral("$1"));
    }
    return out;
}

} // namespace SentenceOpeners

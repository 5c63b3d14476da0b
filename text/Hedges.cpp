#include "text/Hedges.h"

#include "text/PatternReplace.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"
#include "text/WordRemoval.h"

#include <QList>
#include <QRegularExpression>

namespace Hedges {

namespace {

struct Hedge {
    // The words as they stand in lower case: the pass is skipped when the text does not hold them.
    QString words;
    QRegularExpression pattern;
};

// Only horizontal space goes with the words: a dictated paragraph after a hedge stays.
QRegularExpression removalPattern(const QString &words)
{
    return PatternReplace::compile(QStringLiteral(R"((?<![\p{L}])(?:)") + QRegularExpression::escape(words)
                                       + QStringLiteral(R"()(?![\p{L}])[,]?[^\S\n]*)"),
                                   true);
}

const WordRemoval &oneWordHedges()
{
    static const WordRemoval removal(
        {QStringLiteral("sozusagen"), QStringLiteral("gewissermaßen"), QStringLiteral("quasi")});
    return removal;
}

const QList<Hedge> &twoWordHedges()
{
    static const QList<Hedge> list = {
        {QStringLiteral("halt eben"), removalPattern(QStringLiteral("halt eben"))},
        {QStringLiteral("ja gut"), removalPattern(QStringLiteral("ja gut"))},
    };
    return list;
}

} // namespace

QString remove(const QString &text)
{
    QString out = oneWordHedges().apply(text);
    // The two-word hedges are of ASCII letters without case partners beyond it, so the folded text
    // holds them wherever a match can be. Only a removal can bring two words together, and a
    // removal shortens the text: then it is folded again.
    QString folded = foldedUnits(out);
    for (const Hedge &hedge : twoWordHedges()) {
        if (!holds(folded, hedge.words))
            continue;
        out = PatternReplace::replaceAll(out, hedge.pattern, QString());
        if (out.size() != folded.size())
            folded = foldedUnits(out);
    }
    return out;
}

} // namespace Hedges

#include "text/DictationPreprocessor.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"
#include "text/TextScan.h"

#include <QList>

#include <utility>

namespace {

struct WordRules {
    // One alternative per spoken word, each its own group: group k + 1 is marks[k]. A mark never
    // holds a letter, so one pass gives what one pass per word in this order gives.
    QRegularExpression pattern;
    QList<QString> marks;
};

const WordRules &wordRules()
{
    static const WordRules rules = [] {
        const std::pair<const char16_t *, const char16_t *> table[] = {
            {u"neuer absatz", u"\n\n"}, {u"neue zeile", u"\n"},      {u"absatz ende", u"\n\n"},
            {u"fragezeichen", u"?"},    {u"ausrufezeichen", u"!"},   {u"doppelpunkt", u":"},
            {u"semikolon", u";"},       {u"strichpunkt", u";"},      {u"gedankenstrich", u" \u2013 "},
            {u"komma", u","},           {u"punkt", u"."},
        };
        WordRules out;
        QStringList alternatives;
        for (const auto &[spoken, mark] : table) {
            alternatives << QLatin1Char('(') + QRegularExpression::escape(QString::fromUtf16(spoken)) + QLatin1Char(')');
            out.marks << QString::fromUtf16(mark);
        }
        out.pattern = PatternReplace::compile(QStringLiteral(R"((?<![\p{L}])(?:)") + alternatives.join(u'|')
                                                  + QStringLiteral(R"()(?![\p{L}]))"),
                                              true);
        return out;
    }();
    return rules;
}

QString tidySpacing(const QString &text)
{
    QString out = SpacingRules::removeBlankBeforeMark(text);
    out = SpacingRules::addBlankAfterSeparator(out);
    out = SpacingRules::joinColonBetweenDigits(out);
    out = SpacingRules::addBlankAfterSentenceEnd(out);
    out = SpacingRules::collapseHorizontalRuns(out);
    out = SpacingRules::removeBlanksBeforeLineFeed(out);
    out = SpacingRules::removeBlanksAfterLineFeed(out);
    return trimHorizontal(out);
}

} // namespace

namespace DictationPreprocessor {

QString applySpokenPunctuation(const QString &text)
{
    const WordRules &rules = wordRules();
    const QString input = toNfc(text);
    // Each spoken word holds one of these; without any, only the spacing is tidied.
    const QString folded = foldedUnits(input);
    if (!holds(folded, u"punkt") && !holds(folded, u"komma") && !holds(folded, u"fragezeichen")
        && !holds(folded, u"ausrufezeichen")
        && !holds(folded, u"semikolon") && !holds(folded, u"strich") && !holds(folded, u"absatz")
        && !holds(folded, u"zeile"))
        return tidySpacing(input);
    const QString out = PatternReplace::replaceAll(input, rules.pattern,
                                                   [&rules](const QRegularExpressionMatch &m) -> std::optional<QString> {
                                                       return rules.marks.value(m.lastCapturedIndex() - 1);
                                                   });
    return tidySpacing(out);
}

QString applySpokenLayout(const QString &nfcText, QStringView folded)
{
    if (!holds(folded, u"absatz") && !holds(folded, u"zeile"))
        return tidySpacing(nfcText);
    const WordRules &rules = wordRules();
    return tidySpacing(PatternReplace::replaceAll(nfcText, rules.pattern,
                                                  [&rules](const QRegularExpressionMatch &m) -> std::optional<QString> {
                                                      return rules.marks.value(m.lastCapturedIndex() - 1);
                                                  }));
}

} // namespace DictationPreprocessor

#include "text/DictationPreprocessor.h"

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"
#include "text/TextHelpers.h"

#include <QList>

#include <utility>

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

const QList<Rule> &wordRules()
{
    static const QList<Rule> rules = [] {
        const std::pair<const char16_t *, const char16_t *> table[] = {
            {u"neuer absatz", u"\n\n"}, {u"neue zeile", u"\n"},      {u"absatz ende", u"\n\n"},
            {u"fragezeichen", u"?"},    {u"ausrufezeichen", u"!"},   {u"doppelpunkt", u":"},
            {u"semikolon", u";"},       {u"strichpunkt", u";"},      {u"gedankenstrich", u" \u2013 "},
            {u"komma", u","},           {u"punkt", u"."},
        };
        QList<Rule> out;
        for (const auto &[spoken, mark] : table) {
            const QString pattern = QStringLiteral(R"((?<![\p{L}]))")
                + QRegularExpression::escape(QString::fromUtf16(spoken)) + QStringLiteral(R"((?![\p{L}]))");
            out.append({PatternReplace::compile(pattern, true), QString::fromUtf16(mark)});
        }
        return out;
    }();
    return rules;
}

const QList<Rule> &tidyRules()
{
    static const QList<Rule> rules = {
        {PatternReplace::compile(SpacingRules::blankBeforeMark), QStringLiteral("$1")},
        {PatternReplace::compile(SpacingRules::blankAfterSeparator), QStringLiteral("$1 ")},
        {PatternReplace::compile(SpacingRules::blankAfterSentenceEnd), QStringLiteral("$1 ")},
        {PatternReplace::compile(QStringLiteral(R"([ \t]{2,})")), QStringLiteral(" ")},
        {PatternReplace::compile(QStringLiteral(R"( +\n)")), QStringLiteral("\n")},
        {PatternReplace::compile(QStringLiteral(R"(\n +)")), QStringLiteral("\n")},
    };
    return rules;
}

QString tidySpacing(const QString &text)
{
    QString out = text;
    for (const Rule &rule : tidyRules())
        out = PatternReplace::replaceAll(out, rule.pattern, rule.replacement);
    return trimHorizontal(out);
}

} // namespace

namespace DictationPreprocessor {

QString applySpokenPunctuation(const QString &text)
{
    QString out = toNfc(text);
    for (const Rule &rule : wordRules())
        out = PatternReplace::replaceAll(out, rule.pattern, rule.replacement);
    return tidySpacing(out);
}

} // namespace DictationPreprocessor

#include "text/PatternReplace.h"
#include "text/SpacingRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Every hand-written spacing rule must give exactly what the pattern it stands for gives; the
// alphabet holds the characters where the two could part: white space of several kinds, digits
// and letters outside ASCII and outside the basic plane, upper and lower case, every mark.
const QList<QString> &alphabet()
{
    static const QList<QString> units = {
        QStringLiteral("a"),      QStringLiteral("B"),      QStringLiteral("\u00E4"), QStringLiteral("\u00C9"),
        QStringLiteral("1"),      QStringLiteral("\u0663"), QStringLiteral(" "),      QStringLiteral("\t"),
        QStringLiteral("\n"),     QStringLiteral("\u00A0"), QStringLiteral("\u2028"), QStringLiteral("\u0085"),
        QStringLiteral("\u2003"), QStringLiteral(","),      QStringLiteral("."),      QStringLiteral(";"),
        QStringLiteral(":"),      QStringLiteral("!"),      QStringLiteral("?"),      QStringLiteral("("),
        QStringLiteral(")"),      QStringLiteral("\u201E"), QStringLiteral("\u201C"), QStringLiteral("-"),
        QString::fromUcs4(U"\U0001D400"), QString::fromUcs4(U"\U0001D7CE"), QString::fromUcs4(U"\U0001D41A"),
    };
    return units;
}

struct Case {
    const char *what;
    QString pattern;
    QString replacement;
    std::function<QString(const QString &)> rule;
};

} // namespace

TEST(SpacingRules, EveryRuleGivesWhatItsPatternGives)
{
    const Case cases[] = {
        {"blank before mark", QStringLiteral(R"(\s+([,.;:!?]))"), QStringLiteral("$1"), SpacingRules::removeBlankBeforeMark},
        {"blank after separator", QStringLiteral(R"(([,;:])(?=\S)(?!(?<=\d[,:])\d))"), QStringLiteral("$1 "),
         SpacingRules::addBlankAfterSeparator},
        {"colon between digits", QStringLiteral(R"((?<=\d):[ \t]+(?=\d))"), QStringLiteral(":"),
         SpacingRules::joinColonBetweenDigits},
        {"blank after sentence end", QStringLiteral(R"(([!?]|\.(?!(?<=[\p{L}\p{N}]\.)\p{Ll}))(?=\p{L}))"),
         QStringLiteral("$1 "), SpacingRules::addBlankAfterSentenceEnd},
        {"horizontal runs", QStringLiteral(R"([ \t]{2,})"), QStringLiteral(" "), SpacingRules::collapseHorizontalRuns},
        {"after parenthesis", QStringLiteral(R"(\(\s+)"), QStringLiteral("("),
         [](const QString &t) { return SpacingRules::removeBlankAfter(t, u'('); }},
        {"before parenthesis", QStringLiteral(R"(\s+\))"), QStringLiteral(")"),
         [](const QString &t) { return SpacingRules::removeBlankBefore(t, u')'); }},
        {"after opening quote", QStringLiteral(u"\u201E\\s+"), QStringLiteral("\u201E"),
         [](const QString &t) { return SpacingRules::removeBlankAfter(t, u'\u201E'); }},
        {"before closing quote", QStringLiteral(u"\\s+\u201C"), QStringLiteral("\u201C"),
         [](const QString &t) { return SpacingRules::removeBlankBefore(t, u'\u201C'); }},
        {"blanks before line feed", QStringLiteral(R"( +\n)"), QStringLiteral("\n"),
         SpacingRules::removeBlanksBeforeLineFeed},
        {"blanks after line feed", QStringLiteral(R"(\n +)"), QStringLiteral("\n"), SpacingRules::removeBlanksAfterLineFeed},
        {"line feeds", QStringLiteral(R"(\n{3,})"), QStringLiteral("\n\n"), SpacingRules::limitLineFeeds},
        {"repeated marks", QStringLiteral(R"(([,.;:!?])\1+)"), QStringLiteral("$1"), SpacingRules::collapseRepeatedMarks},
    };
    std::mt19937 random(24);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, int(alphabet().size()) - 1);
    QList<QString> texts = {QString(), QStringLiteral("Wort , und 1.500,50 um 14:30 ; ja.nein! Ende um 9: 45 und 10:\t 15"),
                            QStringLiteral("( Klammer )  „ Zitat “ \n\n\n\n Absatz ,,, ..")};
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += alphabet()[pick(random)];
        texts << text;
    }
    for (const Case &c : cases) {
        const QRegularExpression pattern = PatternReplace::compile(c.pattern);
        int failures = 0;
        for (const QString &text : texts) {
            const QString expected = PatternReplace::replaceAll(text, pattern, c.replacement);
            const QString actual = c.rule(text);
            if (actual != expected && ++failures <= 3)
                ADD_FAILURE() << c.what << ": " << qPrintable(text)
                              << " gave " << qPrintable(actual) << " instead of " << qPrintable(expected);
        }
    }
}

#include "shell/style/Look.h"
#include "windows/PaneParts.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(PaneParts, LinesAtMostBreaksAtWordsAndCutsTheLastLineWithAnEllipsis)
{
    const QFont font = Look::font(11);
    const QFontMetrics metrics(font);
    // A little room beyond the first line's words, which the layout measures in fractions.
    const int width = metrics.horizontalAdvance(QStringLiteral("Vermögensverwaltung durch")) + 3;
    struct Case {
        const char *what;
        QString text;
        int maxLines;
        QStringList expected;
    };
    const Case cases[] = {
        {"fits on one line", QStringLiteral("Voraussetzungen"), 2, {QStringLiteral("Voraussetzungen")}},
        {"two lines", QStringLiteral("Vermögensverwaltung durch den Betreuer"), 2,
         {QStringLiteral("Vermögensverwaltung durch"), QStringLiteral("den Betreuer")}},
        {"a line feed breaks", QStringLiteral("Erstens\nZweitens"), 2, {QStringLiteral("Erstens"), QStringLiteral("Zweitens")}},
        {"the last line takes the rest on one line", QStringLiteral("eins\nzwei\ndrei"), 2,
         {QStringLiteral("eins"), QStringLiteral("zwei drei")}},
        {"empty", QString(), 2, {QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PaneParts::linesAtMost(c.text, font, width, c.maxLines), c.expected);
    }

    // More than fits: the last line is cut with "…" and stays within the width.
    const QString longTitle =
        QStringLiteral("Vermögensverwaltung durch den Betreuer bei Erbschaft und Schenkung sowie bei Zuwendungen Dritter");
    for (const int maxLines : {1, 2, 3}) {
        SCOPED_TRACE(maxLines);
        const QStringList lines = PaneParts::linesAtMost(longTitle, font, width, maxLines);
        ASSERT_EQ(lines.size(), maxLines);
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << lines.last().toStdString();
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    }
}

} // namespace

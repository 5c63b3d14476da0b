#include "settings/StatisticsTabModel.h"

#include "app/UsageStatistics.h"

#include <QLocale>

#include <cmath>

const QString StatisticsTabModel::privacyNotice = QStringLiteral(
    "Diese Zahlen bleiben auf diesem Rechner. Gespeichert werden nur Summen – kein diktierter Text, keine "
    "Programmnamen, keine Zeitpunkte einzelner Diktate.");
const QString StatisticsTabModel::resetTitle = QStringLiteral("Zählung zurücksetzen?");
const QString StatisticsTabModel::resetMessage =
    QStringLiteral("Alle gezählten Werte werden auf null gesetzt. Der Diktatverlauf bleibt davon unberührt.");

StatisticsTabModel StatisticsTabModel::of(const UsageStatistics &statistics)
{
    return {
        QString::number(statistics.dictationCount()),
        QString::number(statistics.wordCount()),
        QString::number(statistics.averageWordsPerDictation()) + QStringLiteral(" Wörter je Diktat"),
        UsageStatistics::describe(statistics.spokenSeconds()),
        sinceText(statistics.firstUse()),
        UsageStatistics::describe(statistics.typedSeconds()),
        UsageStatistics::describe(statistics.savedSeconds()),
    };
}

QString StatisticsTabModel::sinceText(const std::optional<QDateTime> &firstUse)
{
    if (!firstUse)
        return QStringLiteral("–");
    // An explicit pattern: Qt's German long format would add the weekday.
    return QLocale(QStringLiteral("de_DE")).toString(firstUse->toLocalTime().date(), QStringLiteral("d. MMMM yyyy"));
}

QString StatisticsTabModel::savedTimeFooter()
{
    return QStringLiteral("Gerechnet gegen ") + QString::number(qint64(std::lround(UsageStatistics::typingWordsPerMinute)))
           + QStringLiteral(" Wörter ") + QStringLiteral("je Minute – geübtes Zehnfingerschreiben. Die Zahl ist bewusst ")
           + QStringLiteral("zurückhaltend angesetzt und sagt nichts über Nachbearbeitung.");
}

#include "legal/LegalLaw.h"

#include <QTimeZone>

std::optional<QDateTime> LegalLaw::parseBuildStamp(const QString &stamp)
{
    if (stamp.size() != 14)
        return std::nullopt;
    for (const QChar c : stamp) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const auto field = [&stamp](int from, int length) { return stamp.mid(from, length).toInt(); };
    const QDate date(field(0, 4), field(4, 2), field(6, 2));
    const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
    if (!date.isValid() || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid())
        berlin = QTimeZone::systemTimeZone();
    const QDateTime moment(date, QTime(hour, minute, second), berlin);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

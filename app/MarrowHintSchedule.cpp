#include "app/MarrowHintSchedule.h"

namespace MarrowHintSchedule {

namespace {

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

double currentInterval(qint64 dismissals, bool linkOpened)
{
    if (linkOpened || dismissals < dismissalsBeforeBackoff)
        return interval;
    return backoffInterval;
}

bool isDue(const QDateTime &now, const std::optional<QDateTime> &installedAt,
           const std::optional<QDateTime> &lastShown, qint64 dismissals, bool linkOpened)
{
    if (!installedAt)
        return false;
    if (lastShown)
        return secondsBetween(*lastShown, now) >= currentInterval(dismissals, linkOpened);
    return secondsBetween(*installedAt, now) >= initialDelay;
}

} // namespace MarrowHintSchedule

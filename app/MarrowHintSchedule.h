#pragma once

#include <QDateTime>

#include <optional>

// When the hint card for the maker's sibling product may be shown again. A pure rule over the
// four values the settings store remembers; it reads no clock and stores nothing.
namespace MarrowHintSchedule {

// Seconds.
inline constexpr double initialDelay = 1'209'600.0;    // 14 days from installation to the first hint
inline constexpr double interval = 1'209'600.0;        // 14 days between hints
inline constexpr double backoffInterval = 5'184'000.0; // 60 days once the user keeps dismissing it
inline constexpr int dismissalsBeforeBackoff = 3;

double currentInterval(qint64 dismissals, bool linkOpened);

// A reference date later than `now` gives a negative time and so false.
bool isDue(const QDateTime &now, const std::optional<QDateTime> &installedAt,
           const std::optional<QDateTime> &lastShown, qint64 dismissals, bool linkOpened);

} // namespace MarrowHintSchedule

#pragma once

#include <chrono>
#include <optional>

// Tells a new press from the key's auto-repeat where the desktop reports presses only (GNOME runs
// a shortcut's command again every ~30 ms from ~0.5 s on while the key is held): a press that
// comes less than the repeat delay and a margin after the one before, counted or not, is a repeat.
class PressRepeatFilter {
public:
    using Clock = std::chrono::steady_clock;

    explicit PressRepeatFilter(std::chrono::milliseconds repeatDelay) : m_gap(repeatDelay + margin) {}

    // True for a new press.
    bool accept(Clock::time_point at)
    {
        const bool fresh = !m_last || at - *m_last >= m_gap;
        m_last = at;
        return fresh;
    }

    void reset() { m_last.reset(); }

    // The first repeat came 12 ms after GNOME's 500 ms delay; the margin covers a busy machine.
    static constexpr std::chrono::milliseconds margin{150};

private:
    std::chrono::milliseconds m_gap;
    std::optional<Clock::time_point> m_last;
};

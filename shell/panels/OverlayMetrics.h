#pragma once

#include <chrono>

// The overlay's geometry (device-independent pixels) and motion, shared by the panels and the view.
namespace OverlayMetrics {
inline constexpr int width = 440;
inline constexpr int compactHeight = 58;
inline constexpr int liveTextHeight = 54;
inline constexpr int cornerRadius = 14;
inline constexpr int bottomInset = 110;
// A suggestion card's panel before its content sizes it.
inline constexpr int suggestionHeight = 64;
// The level meter glides linearly to each new level; the live text scrolls to its newest words,
// easing out.
inline constexpr std::chrono::milliseconds meterAnimation{60};
inline constexpr std::chrono::milliseconds liveTextScroll{120};
// The elapsed time is read from the recording's clock this often, so it turns within a tenth of a
// second of each full second.
inline constexpr std::chrono::milliseconds elapsedTick{100};
} // namespace OverlayMetrics

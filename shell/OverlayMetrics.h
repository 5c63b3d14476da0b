#pragma once

// The overlay's geometry, shared by the panels and the overlay view (device-independent pixels).
namespace OverlayMetrics {
inline constexpr int width = 440;
inline constexpr int compactHeight = 58;
inline constexpr int liveTextHeight = 54;
inline constexpr int cornerRadius = 14;
inline constexpr int bottomInset = 110;
// A suggestion card's panel before its content sizes it.
inline constexpr int suggestionHeight = 64;
} // namespace OverlayMetrics

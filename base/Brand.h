#pragma once

#include <QString>
#include <QUrl>

// The program's identity strings and design tokens.
namespace Brand {

inline const QString productName = QStringLiteral("Quillmar");
inline const QString marrowName = QStringLiteral("Marrowgate");
inline const QString marrowURLLabel = QStringLiteral("www.marrowgate.de");
inline const QString bundleIdentifier = QStringLiteral("com.marrowgate.quillmar");
inline const QString legacyBundleIdentifier = QStringLiteral("com.local.pellwick");

// Made once, thread-safely, on first use.
const QUrl &marrowURL();
// The feed of the program's new versions.
const QUrl &updateFeedURL();
// The program's version, as the build names it ("0.1.0").
QString version();

// An sRGB colour: components 0–255, opacity 0–1. The views turn it into their own colour type.
struct Color {
    int red;
    int green;
    int blue;
    double opacity = 1.0;

    constexpr Color withOpacity(double factor) const { return {red, green, blue, opacity * factor}; }
    constexpr bool operator==(const Color &) const = default;
};

inline constexpr Color primary{59, 143, 212};
inline constexpr Color primaryDeep{42, 107, 163};
inline constexpr Color success{46, 125, 80};
inline constexpr Color warning{181, 110, 17};
inline constexpr Color recording{192, 57, 43};
inline constexpr Color night{22, 40, 58};
inline constexpr Color heroSubtitle{143, 184, 221};
inline constexpr Color heroAccent{95, 163, 221};
inline constexpr Color tintedSurface = primary.withOpacity(0.08);

namespace Spacing {
inline constexpr double tight = 8;
inline constexpr double normal = 16;
inline constexpr double wide = 24;
inline constexpr double section = 32;
} // namespace Spacing

namespace Radius {
inline constexpr double control = 6;
inline constexpr double panel = 10;
} // namespace Radius

} // namespace Brand

#pragma once

#include <initializer_list>
#include <optional>
#include <string>

// The skip checks of desktop tests: what a test needs of the harness, and why it cannot run here.
namespace DesktopNeeds {

enum class Need {
    harness,              // running inside scripts/with-desktop
    accessibilityBus,     // an AT-SPI bus to reach
    trustedAccessibility, // an AT-SPI bus with accessibility switched on
    xtest,                // an X server that takes fake key and pointer events
    windowManager,        // a window manager that names the active window
    microphone,           // the harness's virtual microphone (PulseAudio)
    testRecording,        // the recording speech tests play (Debian's pocketsphinx-testdata)
    englishRecognizer,    // the system's English PocketSphinx model (pocketsphinx-en-us)
};

// The reason of the first need not met (for GTEST_SKIP), or nothing when all are:
//     if (const auto why = DesktopNeeds::unmet({Need::harness, Need::xtest}))
//         GTEST_SKIP() << *why;
std::optional<std::string> unmet(std::initializer_list<Need> needs);

} // namespace DesktopNeeds

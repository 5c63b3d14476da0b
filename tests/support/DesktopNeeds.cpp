#include "DesktopNeeds.h"

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "support/DesktopHarness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace DesktopNeeds {

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

bool hasXTest()
{
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    int event = 0, error = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display.get(), &event, &error, &major, &minor);
}

std::optional<std::string> reason(Need need)
{
    switch (need) {
    case Need::harness:
        if (!DesktopHarness::inside())
            return "needs the desktop harness";
        break;
    case Need::accessibilityBus:
        if (!AccessibilityAtspi().isAvailable())
            return "no accessibility bus";
        break;
    case Need::trustedAccessibility: {
        const AccessibilityAtspi accessibility;
        if (!accessibility.isAvailable() || !accessibility.isProcessTrusted())
            return "no enabled AT-SPI bus";
        break;
    }
    case Need::xtest:
        if (!hasXTest())
            return "no X server with XTest";
        break;
    case Need::windowManager:
        // xprop says "no such atom" when nobody set the property.
        if (DesktopHarness::rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW")).contains(QStringLiteral("no such")))
            return "no window manager";
        break;
    case Need::microphone:
        if (!DesktopHarness::hasMicrophone())
            return "the harness has no virtual microphone (PulseAudio missing)";
        break;
    case Need::testRecording:
        if (!QFile::exists(DesktopHarness::testRecording()))
            return "pocketsphinx-testdata is not installed";
        break;
    case Need::englishRecognizer:
        if (!SpeechRecognizerPocketSphinx().hasRecognizer(QStringLiteral("en-US")))
            return "no PocketSphinx model (pocketsphinx-en-us)";
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> unmet(std::initializer_list<Need> needs)
{
    for (const Need need : needs) {
        if (auto why = reason(need))
            return why;
    }
    return std::nullopt;
}

} // namespace DesktopNeeds

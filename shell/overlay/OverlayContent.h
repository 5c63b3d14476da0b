#pragma once

#include "app/DictationPhase.h"
#include "base/Brand.h"
#include "system/TriggerHotkeys.h"
#include "text/DictationContext.h"
#include "text/WritingStyle.h"

#include <QString>

#include <optional>

// The style line of the overlay: the part of the controller's effective style the overlay shows.
struct StyleSummary {
    WritingStyle style = WritingStyle::neutral;
    QString reason;
    bool operator==(const StyleSummary &) const = default;
};

// What the recording overlay shows, worked out from the controller's state and the one setting it
// reads. The view only draws this.
struct OverlayState {
    DictationPhase phase = DictationPhase::idle();
    QString livePartialText;
    DictationContext context = DictationContext::unknown();
    StyleSummary style;
    float inputLevel = 0;
    QString elapsedDescription = QStringLiteral("0:00");
    bool isLongDictation = false;
    bool showLevelMeter = true;
    // Said while the text is inserted, when the polish fell back to the rules.
    QString polishFallbackLine;
    // The error's recording went to the rescue folder.
    bool recordingRescued = false;
    // No hotkey runs (no route binds it, or the tap may not listen): the dictation was started
    // from the status menu and ends there, not with the key.
    bool hotkeyBlocked = false;
    // What the key does: where it toggles, the dictation ends with a second press, not a release.
    HotkeyUse hotkeyUse = HotkeyUse::held;
};

struct OverlayContent {
    static constexpr int meterWidth = 46;
    static constexpr int meterMinimumFill = 2;

    QString symbolName;
    Brand::Color accent = Brand::primary;
    bool pulsing = false;
    QString title;
    bool titleIsWarning = false;
    QString subtitle;
    std::optional<QString> targetBadge;
    bool showsMeter = false;
    double meterFill = meterMinimumFill; // width of the coloured capsule
    QString meterAccessibleValue;
    std::optional<QString> elapsed;
    bool elapsedIsWarning = false;
    std::optional<QString> liveText;

    static OverlayContent of(const OverlayState &state);
    static Brand::Color accentFor(const DictationPhase &phase);
    static QString subtitleFor(const OverlayState &state);
    // "m:ss" of whole seconds.
    static QString elapsedText(double seconds);
};

#include "shell/overlay/OverlayContent.h"

#include <algorithm>

Brand::Color OverlayContent::accentFor(const DictationPhase &phase)
{
    switch (phase.kind()) {
    case DictationPhase::Kind::error:
        return Brand::warning;
    case DictationPhase::Kind::recording:
        return Brand::recording;
    case DictationPhase::Kind::inserting:
        return Brand::success;
    case DictationPhase::Kind::idle:
    case DictationPhase::Kind::transcribing:
    case DictationPhase::Kind::enhancing:
    case DictationPhase::Kind::notice:
        return Brand::primary;
    }
    return Brand::primary;
}

QString OverlayContent::subtitleFor(const OverlayState &state)
{
    switch (state.phase.kind()) {
    case DictationPhase::Kind::idle:
        return QStringLiteral("Bereit");
    case DictationPhase::Kind::recording: {
        if (state.hotkeyBlocked || state.hotkeyUse == HotkeyUse::unbound)
            return QStringLiteral("Hotkey inaktiv – über das Symbol im Infobereich beenden");
        const QString toEnd = state.hotkeyUse == HotkeyUse::toggled ? QStringLiteral("Taste drücken zum Beenden")
                                                                    : QStringLiteral("Taste loslassen zum Beenden");
        // The long-dictation warning wins over the style line.
        if (state.isLongDictation)
            return QStringLiteral("Langes Diktat – ") + toEnd;
        if (!state.livePartialText.isEmpty())
            return displayName(state.style.style) + QStringLiteral(" · ") + state.style.reason;
        return QStringLiteral("Sprechen Sie – ") + toEnd;
    }
    case DictationPhase::Kind::transcribing:
        return QStringLiteral("Erkennung wird abgeschlossen");
    case DictationPhase::Kind::enhancing:
        return QStringLiteral("Feinschliff durch das Sprachmodell");
    case DictationPhase::Kind::inserting:
        if (!state.polishFallbackLine.isEmpty())
            return state.polishFallbackLine;
        return QStringLiteral("Text wird eingesetzt");
    case DictationPhase::Kind::notice:
        return QStringLiteral("Es wurde nichts aufgenommen");
    case DictationPhase::Kind::error:
        // No text came of it, but the speech is not lost: where it is matters more than a retry.
        if (state.recordingRescued)
            return QStringLiteral("Die Aufnahme liegt im Rettungsordner");
        // Without a recognizer a second try fails the same way; the title says what to install.
        if (state.phase.message().startsWith(QStringLiteral("Spracherkennung nicht verfügbar: ")))
            return QStringLiteral("Erst einen Erkenner installieren");
        return QStringLiteral("Bitte erneut versuchen");
    }
    return {};
}

OverlayContent OverlayContent::of(const OverlayState &state)
{
    OverlayContent content;
    const bool recording = state.phase.kind() == DictationPhase::Kind::recording;
    content.symbolName = state.phase.symbolName();
    content.accent = accentFor(state.phase);
    content.pulsing = recording;
    content.title = state.phase.statusText();
    content.titleIsWarning = state.phase.kind() == DictationPhase::Kind::error;
    content.subtitle = subtitleFor(state);
    if (recording && state.context != DictationContext::unknown())
        content.targetBadge = state.context.appName;
    content.showsMeter = recording && state.showLevelMeter;
    const double level = std::clamp(double(state.inputLevel), 0.0, 1.0);
    content.meterFill = std::max(level * meterWidth, double(meterMinimumFill));
    content.meterAccessibleValue = QString::number(int(level * 100)) + QStringLiteral(" Prozent");
    if (recording) {
        content.elapsed = state.elapsedDescription;
        content.elapsedIsWarning = state.isLongDictation;
    }
    if (!state.livePartialText.isEmpty() && state.phase.kind() != DictationPhase::Kind::idle)
        content.liveText = state.livePartialText;
    return content;
}

QString OverlayContent::elapsedText(double seconds)
{
    const qint64 whole = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

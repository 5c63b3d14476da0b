#pragma once

#include <QString>

struct CorrectionSuggestion;

// What the dictation controller asks of the window coordinator; the shell implements it, tests
// use a double.
class WindowCoordinating {
public:
    virtual ~WindowCoordinating() = default;
    virtual void showOverlay() = 0;
    virtual void hideOverlay() = 0;
    virtual void showOnboarding() = 0;
    virtual void showCorrectionSuggestion(const CorrectionSuggestion &suggestion) = 0;
    virtual void showEnhancementFailureNotice(const QString &reason) = 0;
};

#pragma once

#include "base/SettingEnums.h"
#include "text/EnhancementOutcome.h"
#include "text/WritingStyle.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class LanguageModel;

// Decides which clean-up runs and falls back step by step: model, then rules, then the raw text.
// Made anew for each dictation; it must outlive the task of run().
class EnhancementCoordinator {
public:
    // The settings it reads, copied on the caller's thread when the coordinator is made.
    struct Settings {
        CleanupMode cleanupMode;
        WritingStyle writingStyle;
        DictationLanguage language;
    };

    EnhancementCoordinator(Settings settings, LanguageModel &model) : m_settings(settings), m_model(model) {}

    // Never throws. Without a style the setting's style is used.
    QCoro::Task<EnhancementOutcome> run(QString text, std::optional<WritingStyle> style = std::nullopt) const;

    // How long a dictation waits for a look at the model server still under way.
    static constexpr std::chrono::milliseconds probeWait{3000};

    // What the chosen clean-up does, for the settings and onboarding windows.
    static QString effectiveDescription(CleanupMode mode, const LanguageModel &model);

private:
    QCoro::Task<EnhancementOutcome> runLocal(QString text, WritingStyle style, DictationLanguage language) const;
    QCoro::Task<EnhancementOutcome> runRuleBased(QString text, WritingStyle style, DictationLanguage language,
                                                 QString reason) const;

    Settings m_settings;
    LanguageModel &m_model;
};

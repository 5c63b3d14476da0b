#pragma once

#include "app/SettingEnums.h"
#include "text/EnhancementOutcome.h"
#include "text/WritingStyle.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class LanguageModel;

// Decides which clean-up runs and falls back step by step: model, then rules, then the raw text.
// Made anew for each dictation.
class EnhancementCoordinator {
public:
    // The three settings the clean-up reads, taken from the settings store when the coordinator
    // is made, so one dictation sees one consistent set.
    struct Settings {
        CleanupMode cleanupMode = CleanupMode::rules;
        WritingStyle writingStyle = WritingStyle::aktenstil;
        DictationLanguage language = DictationLanguage::german;
    };

    EnhancementCoordinator(Settings settings, LanguageModel &model) : m_settings(settings), m_model(model) {}

    // Never throws. Without a style the setting's style is used.
    QCoro::Task<EnhancementOutcome> run(QString text, std::optional<WritingStyle> style = std::nullopt) const;

    // What the chosen clean-up does, for the settings and onboarding windows.
    static QString effectiveDescription(CleanupMode mode, const LanguageModel &model);

private:
    QCoro::Task<EnhancementOutcome> runLocal(QString text, WritingStyle style) const;
    QCoro::Task<EnhancementOutcome> runRuleBased(QString text, WritingStyle style, QString reason) const;

    Settings m_settings;
    LanguageModel &m_model;
};

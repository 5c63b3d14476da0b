#pragma once

#include "app/SettingEnums.h"
#include "text/EnhancementOutcome.h"
#include "text/WritingStyle.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class AppSettings;
class LanguageModel;

// Decides which clean-up runs and falls back step by step: model, then rules, then the raw text.
// Made anew for each dictation; it must outlive the task of run().
class EnhancementCoordinator {
public:
    EnhancementCoordinator(const AppSettings &settings, LanguageModel &model) : m_settings(settings), m_model(model) {}

    // Never throws. Without a style the setting's style is used. The settings are read once, when
    // the call starts, on the caller's thread.
    QCoro::Task<EnhancementOutcome> run(QString text, std::optional<WritingStyle> style = std::nullopt) const;

    // What the chosen clean-up does, for the settings and onboarding windows.
    static QString effectiveDescription(const AppSettings &settings, const LanguageModel &model);
    static QString effectiveDescription(CleanupMode mode, const LanguageModel &model);

private:
    QCoro::Task<EnhancementOutcome> runLocal(QString text, WritingStyle style, DictationLanguage language) const;
    QCoro::Task<EnhancementOutcome> runRuleBased(QString text, WritingStyle style, DictationLanguage language,
                                                 QString reason) const;

    const AppSettings &m_settings;
    LanguageModel &m_model;
};

#pragma once

#include "text/LocalModelAvailability.h"
#include "text/TextEnhancer.h"

class LanguageModel;

// The clean-up by the language model on this machine, in the chosen writing style.
class LocalModelEnhancer final : public TextEnhancer {
public:
    explicit LocalModelEnhancer(LanguageModel &model) : m_model(model) {}

    static LocalModelAvailability availability(const LanguageModel &model);
    LocalModelAvailability availability() const { return availability(m_model); }

    // Loads the model ahead of the first dictation; returns without waiting for it.
    static void prewarm(LanguageModel &model, WritingStyle style);

    // The language is not used: the instructions are German whatever the dictation language.
    // Throws EnhancementError when no model is there, LanguageModelError when the model fails.
    QCoro::Task<QString> enhance(QString text, DictationLanguage language, WritingStyle style) override;

    static constexpr double temperature = 0.2;

private:
    // The system instructions with the style's paragraph.
    static QString instructions(WritingStyle style);
    // The answer without transcript tags and without one pair of straight quotes around it all.
    static QString stripWrapping(const QString &answer);

    LanguageModel &m_model;
};

#pragma once

#include "text/LocalModelAvailability.h"
#include "text/TextEnhancer.h"

#include "platform/core/Problem.h"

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

    // A clean-up removes fillers and adds punctuation and paragraphs: an answer longer than this
    // is no clean-up of the dictation (a runaway generation, or a server sending something else).
    static constexpr qsizetype maximumAnswerLength(qsizetype dictationLength) { return 2 * dictationLength + 200; }
    // Why an answer is not inserted: too long, or a control character (other than line feed and
    // tab) or a bidirectional override or isolate in it; none for an answer that may be.
    static Problem refusalOf(const QString &answer, qsizetype dictationLength);

private:
    // The system instructions with the style's paragraph.
    static QString instructions(WritingStyle style);
    // The answer without transcript tags and without one pair of straight quotes around it all.
    static QString stripWrapping(const QString &answer);

    LanguageModel &m_model;
};

#pragma once

#include "text/TextEnhancer.h"

#include <QString>

// The deterministic, offline clean-up of a German dictation: spoken punctuation, fillers, hedges,
// stutters, self-corrections, spacing, capitals and a closing full stop. Language and style do
// not change the result; all word lists are German.
class RuleBasedEnhancer final : public TextEnhancer {
public:
    RuleBasedEnhancer() = default;

    // Runs the clean-up on the thread pool; the awaiting thread is not blocked. Never throws.
    QCoro::Task<QString> enhance(QString text, DictationLanguage language, WritingStyle style) override;

    // The same clean-up, synchronously; pure and callable from any thread.
    static QString cleanUp(const QString &text);

    // Spoken punctuation that keeps a mark word used as a noun ("der Punkt ist klar") a word,
    // by the same guard as the spoken commands.
    static QString guardedSpokenPunctuation(const QString &text);
};

#pragma once

#include "base/SettingEnums.h"
#include "text/EffectiveStyle.h"
#include "text/TextBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LegalCorpus;

// The deterministic text passes of one dictation in their one order: spoken commands, rule
// clean-up, text blocks, spoken law references, legal formatting, web addresses. The controller
// and the benchmarks call these, so the order is written down once; the stage texts let a
// self-test show what each step did. Pure apart from reading the corpus; callable from any thread.
namespace DictationPasses {

// The settings the passes read, copied on the main thread before the passes run elsewhere.
struct Inputs {
    bool commandsEnabled = true;
    CleanupMode cleanupMode = CleanupMode::rules;
    QList<TextBlock> textBlocks;
    QDateTime now;
    // Read for the law-text insert commands; must outlive the call.
    LegalCorpus *corpus = nullptr;
};

// A line for DiagnosticsLog, written by the caller on its own thread in this order.
struct LogLine {
    enum class Level { note, trace };
    Level level = Level::note;
    QString category;
    QString message;

    bool operator==(const LogLine &) const = default;
};

struct Outcome {
    // The text for insertion (or for the language model); empty when discarded.
    QString text;
    // A spoken discard phrase: nothing is to be inserted.
    bool discarded = false;
    // The text after the spoken commands, when they ran, with the commands carried out.
    std::optional<QString> afterCommands;
    QStringList appliedCommands;
    // The text after the rule clean-up, when it ran.
    std::optional<QString> afterCleanup;
    std::vector<LogLine> log;
};

// The text that comes out holds no character InsertableText forbids.
Outcome run(const QString &transcript, const EffectiveStyle &style, const Inputs &inputs);

// What runs again on the language model's output: law references, then (in the file-note style)
// legal formatting. Commands, blocks and web addresses are not repeated.
QString afterPolish(const QString &polished, const EffectiveStyle &style, LegalCorpus &corpus);

} // namespace DictationPasses

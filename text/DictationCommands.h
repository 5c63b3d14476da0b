#pragma once

#include "platform/core/EnumTable.h"

#include <QString>
#include <QStringList>

// Spoken editing and punctuation commands of a German transcript, with a guard that keeps
// command words used as nouns ("der Punkt ist") as words. Pure; callable from any thread.
namespace DictationCommands {

// `compact` is for search fields: no prose spacing, no capitals, no sentence clean-up.
enum class Mode { prose, compact };

struct Outcome {
    QString text;
    // True only when a discard phrase ended the dictation (spoken punctuation aside); `text` is then
    // empty.
    bool discardedEverything = false;
    // One entry per command carried out, in order ("komma", "neue zeile", "streiche das", …).
    QStringList appliedCommands;

    bool operator==(const Outcome &) const = default;
};

Outcome apply(const QString &text, Mode mode);

// The guard of the ambiguous commands: such a word is an ordinary word right after a determiner
// or right before a following verb. Both are word keys, empty when there is no such word.
bool staysWord(const QString &previousKey, const QString &nextKey);

} // namespace DictationCommands

template <>
struct RawValueTable<DictationCommands::Mode> {
    static constexpr std::array<std::pair<DictationCommands::Mode, const char *>, 2> entries{{
        {DictationCommands::Mode::prose, "prose"},
        {DictationCommands::Mode::compact, "compact"},
    }};
};

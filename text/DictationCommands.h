#pragma once

#include "platform/core/EnumTable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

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

// One word of a transcript as the passes read it: `original` as recognised, with any marks
// attached; `normalized` its word key; `leading` the white space before it.
struct Word {
    QStringView original;
    QStringView normalized;
    QStringView leading;
};

// The guard of the ambiguous commands, all of them one word: whether the command word at `index`
// is a noun ("der Punkt ist klar", "Ein Punkt der Vereinbarung") and so stays a word, by the words
// around it. A determiner before it keeps it a word, unless that word may as well end a clause (a
// verb particle or a pronoun: "Einspruch ein", "prüfen Sie das"); then only what continues a noun
// phrase does. A following verb keeps it a word only at a sentence start or after an article and
// its attributes, and not where the verb opens a clause of its own ("Komma werden wir").
bool staysWord(std::span<const Word> words, qsizetype index);
// The guard reads no further than this many words before the command word and after it: a caller
// may hand it just these, or fewer where the text begins or ends sooner.
inline constexpr qsizetype kGuardWordsBefore = 4;
inline constexpr qsizetype kGuardWordsAfter = 2;

} // namespace DictationCommands

template <>
struct RawValueTable<DictationCommands::Mode> {
    static constexpr std::array<std::pair<DictationCommands::Mode, const char *>, 2> entries{{
        {DictationCommands::Mode::prose, "prose"},
        {DictationCommands::Mode::compact, "compact"},
    }};
};

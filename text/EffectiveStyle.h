#pragma once

#include "text/AppProfile.h"
#include "text/DictationCommands.h"
#include "text/DictationContext.h"
#include "text/WritingStyle.h"

#include <QList>
#include <QString>

// The style in force for one dictation, decided once at its start.
struct EffectiveStyle {
    WritingStyle style = WritingStyle::neutral;
    bool polishEnabled = false;
    // Where the style came from, in German, for the overlay and the log.
    QString reason;
    // Fields that want raw, compact text (search fields).
    bool compactText = false;

    bool operator==(const EffectiveStyle &) const = default;

    DictationCommands::Mode textMode() const
    {
        return compactText ? DictationCommands::Mode::compact : DictationCommands::Mode::prose;
    }

    // Raw-text fields first, then the first profile with exactly the context's identifier, else
    // the general setting.
    static EffectiveStyle resolve(const DictationContext &context, const QList<AppProfile> &profiles,
                                  WritingStyle fallbackStyle, bool fallbackPolish);
};

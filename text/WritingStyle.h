#pragma once

#include "platform/core/EnumTable.h"

#include <QString>

#include <optional>

// The four German writing styles; cases and raw values are the German words.
enum class WritingStyle { aktenstil, brief, locker, neutral };

template <>
struct RawValueTable<WritingStyle> {
    static constexpr std::array<std::pair<WritingStyle, const char *>, 4> entries{{
        {WritingStyle::aktenstil, "aktenstil"},
        {WritingStyle::brief, "brief"},
        {WritingStyle::locker, "locker"},
        {WritingStyle::neutral, "neutral"},
    }};
};

QString displayName(WritingStyle style);
QString shortDescription(WritingStyle style);
// The style paragraph given to the language model.
QString promptInstruction(WritingStyle style);
// The legacy setting "formality": "casual" is `locker`, everything else (also none) `aktenstil`.
WritingStyle writingStyleFromLegacyFormality(const std::optional<QString> &formality);

#pragma once

#include "platform/core/EnumTable.h"

#include <QString>

#include <optional>

// Where a dictation's text will go: the frontmost application and the kind of its focused field.
struct DictationContext {
    enum class FieldKind { unknown, singleLine, multiLine, search, secure };

    QString appName = QStringLiteral("unbekannt");
    std::optional<QString> bundleIdentifier;
    FieldKind field = FieldKind::unknown;

    bool operator==(const DictationContext &) const = default;

    static DictationContext unknown() { return {}; }

    // "TextEdit [com.apple.TextEdit] · Textbereich"
    QString summary() const;
};

template <>
struct RawValueTable<DictationContext::FieldKind> {
    static constexpr std::array<std::pair<DictationContext::FieldKind, const char *>, 5> entries{{
        {DictationContext::FieldKind::unknown, "unknown"},
        {DictationContext::FieldKind::singleLine, "singleLine"},
        {DictationContext::FieldKind::multiLine, "multiLine"},
        {DictationContext::FieldKind::search, "search"},
        {DictationContext::FieldKind::secure, "secure"},
    }};
};

QString displayName(DictationContext::FieldKind kind);
// True for search fields only: they want raw, compact text.
bool wantsRawText(DictationContext::FieldKind kind);

#pragma once

#include "platform/core/EnumTable.h"

#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <optional>

enum class DictationLanguage { german, english, system };
enum class CleanupMode { rules, local, none };
enum class TranscriptionEngine { speechAnalyzer, pocketSphinx };

template <>
struct RawValueTable<DictationLanguage> {
    static constexpr std::array<std::pair<DictationLanguage, const char *>, 3> entries{{
        {DictationLanguage::german, "de-DE"},
        {DictationLanguage::english, "en-US"},
        {DictationLanguage::system, "system"},
    }};
};

template <>
struct RawValueTable<CleanupMode> {
    static constexpr std::array<std::pair<CleanupMode, const char *>, 3> entries{{
        {CleanupMode::rules, "rules"},
        {CleanupMode::local, "local"},
        {CleanupMode::none, "none"},
    }};
};

template <>
struct RawValueTable<TranscriptionEngine> {
    static constexpr std::array<std::pair<TranscriptionEngine, const char *>, 2> entries{{
        {TranscriptionEngine::speechAnalyzer, "speechAnalyzer"},
        {TranscriptionEngine::pocketSphinx, "appleSpeech"},
    }};
};

QString displayName(DictationLanguage language);
QString displayName(CleanupMode mode);
QString displayName(TranscriptionEngine engine);

// The locale handed to the recognizer; for `system` the user's locale at the moment of the call.
QLocale locale(DictationLanguage language);
// The locale's identifier in the form the recognizers take ("de-DE").
QString localeIdentifier(DictationLanguage language);

QString shortSummary(CleanupMode mode);
bool usesModel(CleanupMode mode);

// JSON form: a single string holding the raw value. Decoding any other value gives no case.
template <typename E>
QJsonValue toJson(E value)
{
    return QJsonValue(rawValue(value));
}

template <typename E>
std::optional<E> fromJson(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return fromRawValue<E>(value.toString());
}

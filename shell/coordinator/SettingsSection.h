#pragma once

#include "platform/core/EnumTable.h"

// The sections of the settings window, in sidebar order.
enum class SettingsSection {
    general,
    audio,
    transcription,
    enhancement,
    profiles,
    blocks,
    vocabulary,
    laws,
    privacy,
    statistics,
    permissions
};

template <>
struct RawValueTable<SettingsSection> {
    static constexpr std::array<std::pair<SettingsSection, const char *>, 11> entries{{
        {SettingsSection::general, "general"},
        {SettingsSection::audio, "audio"},
        {SettingsSection::transcription, "transcription"},
        {SettingsSection::enhancement, "enhancement"},
        {SettingsSection::profiles, "profiles"},
        {SettingsSection::blocks, "blocks"},
        {SettingsSection::vocabulary, "vocabulary"},
        {SettingsSection::laws, "laws"},
        {SettingsSection::privacy, "privacy"},
        {SettingsSection::statistics, "statistics"},
        {SettingsSection::permissions, "permissions"},
    }};
};

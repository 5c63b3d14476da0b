#pragma once

#include "platform/core/EnumTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The key codes and flag bits below are the program's own key vocabulary (the classic Mac virtual
// key codes and event-flag bits, as they are stored in the settings); the key event tap's Linux
// backend translates X11 keys into them.

enum class ModifierKey { rightOption, rightCommand, rightControl, rightShift, fn, leftOption };
enum class ComboHotkey { optionSpace, controlSpace, commandShiftD };

template <>
struct RawValueTable<ModifierKey> {
    static constexpr std::array<std::pair<ModifierKey, const char *>, 6> entries{{
        {ModifierKey::rightOption, "rightOption"},
        {ModifierKey::rightCommand, "rightCommand"},
        {ModifierKey::rightControl, "rightControl"},
        {ModifierKey::rightShift, "rightShift"},
        {ModifierKey::fn, "fn"},
        {ModifierKey::leftOption, "leftOption"},
    }};
};

template <>
struct RawValueTable<ComboHotkey> {
    static constexpr std::array<std::pair<ComboHotkey, const char *>, 3> entries{{
        {ComboHotkey::optionSpace, "optionSpace"},
        {ComboHotkey::controlSpace, "controlSpace"},
        {ComboHotkey::commandShiftD, "commandShiftD"},
    }};
};

namespace EventFlags {
// Generic, side-independent modifier bits.
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
// Device-dependent side bits.
inline constexpr std::uint64_t rightShift = 0x4;
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t leftOption = 0x20;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
} // namespace EventFlags

QString displayName(ModifierKey key);
std::int64_t keyCode(ModifierKey key);
std::uint64_t flagMask(ModifierKey key);

QString displayName(ComboHotkey combo);
std::int64_t keyCode(ComboHotkey combo);
std::uint64_t requiredFlags(ComboHotkey combo);

struct HotkeyConfig {
    enum class Mode { holdModifier, holdCombo };

    Mode mode = Mode::holdModifier;
    ModifierKey modifier = ModifierKey::rightOption;
    ComboHotkey combo = ComboHotkey::optionSpace;

    bool operator==(const HotkeyConfig &) const = default;

    // Hold the right Option key.
    static HotkeyConfig defaultConfig() { return {}; }

    QString displayName() const;

    // Compact JSON object {"mode","modifier","combo"}; the stored value of "hotkeyConfig".
    QByteArray toJson() const;
    // No value when a member is missing, not a string, or not a raw value of its enumeration.
    static std::optional<HotkeyConfig> fromJson(const QByteArray &json);
};

template <>
struct RawValueTable<HotkeyConfig::Mode> {
    static constexpr std::array<std::pair<HotkeyConfig::Mode, const char *>, 2> entries{{
        {HotkeyConfig::Mode::holdModifier, "holdModifier"},
        {HotkeyConfig::Mode::holdCombo, "holdCombo"},
    }};
};

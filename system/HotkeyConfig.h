#pragma once

#include "platform/core/EnumTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The key codes and flag bits below are the program's own key vocabulary (the classic Mac virtual
// key codes and event-flag bits, as they are stored in the settings); the key event tap's Linux
// backend translates X11 keys into them.

enum class ModifierKey { altGr, rightSuper, rightControl, rightShift, fn, leftAlt };
enum class ComboHotkey { altSpace, controlSpace, superShiftD };

template <>
struct RawValueTable<ModifierKey> {
    static constexpr std::array<std::pair<ModifierKey, const char *>, 6> entries{{
        {ModifierKey::altGr, "rightOption"},
        {ModifierKey::rightSuper, "rightCommand"},
        {ModifierKey::rightControl, "rightControl"},
        {ModifierKey::rightShift, "rightShift"},
        {ModifierKey::fn, "fn"},
        {ModifierKey::leftAlt, "leftOption"},
    }};
};

template <>
struct RawValueTable<ComboHotkey> {
    static constexpr std::array<std::pair<ComboHotkey, const char *>, 3> entries{{
        {ComboHotkey::altSpace, "optionSpace"},
        {ComboHotkey::controlSpace, "controlSpace"},
        {ComboHotkey::superShiftD, "commandShiftD"},
    }};
};

namespace ModifierBits {
// Generic, side-independent modifier bits.
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t alt = 0x80000;
inline constexpr std::uint64_t super = 0x100000;
inline constexpr std::uint64_t fn = 0x800000;
// Device-dependent side bits.
inline constexpr std::uint64_t rightShift = 0x4;
inline constexpr std::uint64_t rightSuper = 0x10;
inline constexpr std::uint64_t leftAlt = 0x20;
inline constexpr std::uint64_t altGr = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
} // namespace ModifierBits

QString displayName(ModifierKey key);
std::int64_t keyCode(ModifierKey key);
std::uint64_t flagMask(ModifierKey key);

// The keys alone ("Super + Umschalt + D"); displayName() adds the verb ("… halten").
QString keysName(ComboHotkey combo);
QString displayName(ComboHotkey combo);
std::int64_t keyCode(ComboHotkey combo);
std::uint64_t requiredFlags(ComboHotkey combo);

struct HotkeyConfig {
    enum class Mode { holdModifier, holdCombo };

    Mode mode = Mode::holdModifier;
    ModifierKey modifier = ModifierKey::altGr;
    // Super + Shift + D: Alt + Space opens the window menu on openbox, GNOME, KDE and Xfce, which
    // takes the keyboard so that the paste goes nowhere, and Control + Space switches the input
    // method under IBus and Fcitx; no common desktop binds Super + Shift + D.
    ComboHotkey combo = ComboHotkey::superShiftD;

    bool operator==(const HotkeyConfig &) const = default;

    // Hold AltGr (the right Alt key).
    static HotkeyConfig defaultConfig() { return {}; }

    // The combination earlier builds stored as their default; a stored configuration that holds a
    // modifier never chose it, so reading it takes the present default instead.
    static constexpr ComboHotkey formerDefaultCombo = ComboHotkey::altSpace;
    HotkeyConfig withUnchosenComboReplaced() const;

    // The keys of the mode in force ("AltGr (rechte Alt-Taste)", "Super + Umschalt + D").
    QString keysName() const;
    // The keys and "halten".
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

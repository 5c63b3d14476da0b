#include "system/X11KeyMap.h"

#include "system/HotkeyConfig.h"

#include <X11/keysym.h>

#include <array>

namespace {

using namespace ModifierBits;

// Side bits of the left-hand keys that HotkeyConfig.h does not name (no hotkey uses them, but
// they keep a held left Control from reading as the right one).
constexpr std::uint64_t leftControl = 0x1;
constexpr std::uint64_t leftShift = 0x2;
constexpr std::uint64_t leftSuper = 0x8;
constexpr std::uint64_t alphaShift = 0x10000;

constexpr std::array mappings{
    // Modifiers. On German layouts the right Alt key is AltGr (ISO_Level3_Shift); it is still the
    // key the default hotkey means.
    KeySymbolMapping{XK_Alt_R, 61, altGr | alt},
    KeySymbolMapping{XK_ISO_Level3_Shift, 61, altGr | alt},
    KeySymbolMapping{XK_Mode_switch, 61, altGr | alt},
    KeySymbolMapping{XK_Alt_L, 58, ModifierBits::leftAlt | alt},
    KeySymbolMapping{XK_Meta_L, 58, ModifierBits::leftAlt | alt},
    KeySymbolMapping{XK_Super_R, 54, ModifierBits::rightSuper | super},
    KeySymbolMapping{XK_Super_L, 55, leftSuper | super},
    KeySymbolMapping{XK_Control_R, 62, ModifierBits::rightControl | control},
    KeySymbolMapping{XK_Control_L, 59, leftControl | control},
    KeySymbolMapping{XK_Shift_R, 60, ModifierBits::rightShift | shift},
    KeySymbolMapping{XK_Shift_L, 56, leftShift | shift},
    KeySymbolMapping{XK_Caps_Lock, 57, alphaShift},
    KeySymbolMapping{0x100811d0 /* XF86XK_Fn, an evdev key symbol */, 63, fn},
    // Keys that are no modifiers.
    KeySymbolMapping{XK_a, 0, 0},
    KeySymbolMapping{XK_s, 1, 0},
    KeySymbolMapping{XK_d, 2, 0},
    KeySymbolMapping{XK_f, 3, 0},
    KeySymbolMapping{XK_h, 4, 0},
    KeySymbolMapping{XK_g, 5, 0},
    KeySymbolMapping{XK_z, 6, 0},
    KeySymbolMapping{XK_x, 7, 0},
    KeySymbolMapping{XK_c, 8, 0},
    KeySymbolMapping{XK_v, 9, 0},
    KeySymbolMapping{XK_b, 11, 0},
    KeySymbolMapping{XK_q, 12, 0},
    KeySymbolMapping{XK_w, 13, 0},
    KeySymbolMapping{XK_e, 14, 0},
    KeySymbolMapping{XK_r, 15, 0},
    KeySymbolMapping{XK_y, 16, 0},
    KeySymbolMapping{XK_t, 17, 0},
    KeySymbolMapping{XK_1, 18, 0},
    KeySymbolMapping{XK_2, 19, 0},
    KeySymbolMapping{XK_3, 20, 0},
    KeySymbolMapping{XK_4, 21, 0},
    KeySymbolMapping{XK_6, 22, 0},
    KeySymbolMapping{XK_5, 23, 0},
    KeySymbolMapping{XK_9, 25, 0},
    KeySymbolMapping{XK_7, 26, 0},
    KeySymbolMapping{XK_8, 28, 0},
    KeySymbolMapping{XK_0, 29, 0},
    KeySymbolMapping{XK_o, 31, 0},
    KeySymbolMapping{XK_u, 32, 0},
    KeySymbolMapping{XK_i, 34, 0},
    KeySymbolMapping{XK_p, 35, 0},
    KeySymbolMapping{XK_Return, 36, 0},
    KeySymbolMapping{XK_l, 37, 0},
    KeySymbolMapping{XK_j, 38, 0},
    KeySymbolMapping{XK_k, 40, 0},
    KeySymbolMapping{XK_n, 45, 0},
    KeySymbolMapping{XK_m, 46, 0},
    KeySymbolMapping{XK_Tab, 48, 0},
    KeySymbolMapping{XK_space, 49, 0},
    KeySymbolMapping{XK_BackSpace, 51, 0},
    KeySymbolMapping{XK_Escape, 53, 0},
};

// The names of the non-letter symbols above, as X spells them.
constexpr std::pair<std::uint32_t, const char *> symbolNames[] = {
    {XK_ISO_Level3_Shift, "ISO_Level3_Shift"},
    {XK_Alt_L, "Alt_L"},
    {XK_Super_R, "Super_R"},
    {XK_Super_L, "Super_L"},
    {XK_Control_R, "Control_R"},
    {XK_Control_L, "Control_L"},
    {XK_Shift_R, "Shift_R"},
    {XK_Shift_L, "Shift_L"},
    {XK_Caps_Lock, "Caps_Lock"},
    {0x100811d0, "XF86Fn"},
    {XK_Return, "Return"},
    {XK_Tab, "Tab"},
    {XK_space, "space"},
    {XK_BackSpace, "BackSpace"},
    {XK_Escape, "Escape"},
    {XK_Alt_R, "Alt_R"},
    {XK_Mode_switch, "Mode_switch"},
    {XK_Meta_L, "Meta_L"},
};

} // namespace

namespace X11KeyMap {

std::span<const KeySymbolMapping> entries()
{
    return mappings;
}

QString keyName(std::int64_t keyCode)
{
    // The right Alt key is AltGr on German layouts (its first mapping is Alt_R, the US symbol).
    constexpr std::int64_t altGrCode = 61;
    if (keyCode == altGrCode)
        return QStringLiteral("ISO_Level3_Shift");
    for (const KeySymbolMapping &m : mappings) {
        if (m.keyCode != keyCode)
            continue;
        for (const auto &[symbol, name] : symbolNames)
            if (symbol == m.keySymbol)
                return QString::fromLatin1(name);
        if (m.keySymbol >= 0x20 && m.keySymbol < 0x7f)
            return QString(QChar(char16_t(m.keySymbol)));
        break;
    }
    return QStringLiteral("Code ") + QString::number(keyCode);
}

} // namespace X11KeyMap

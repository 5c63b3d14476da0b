#include "platform/linux/wayland/WaylandKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace {

// xkb key codes are the kernel's evdev codes moved up by 8 (the X11 convention).
constexpr std::uint32_t evdevOffset = 8;

} // namespace

void WaylandKeymap::ContextUnref::operator()(xkb_context *context) const
{
    xkb_context_unref(context);
}

void WaylandKeymap::KeymapUnref::operator()(xkb_keymap *keymap) const
{
    xkb_keymap_unref(keymap);
}

WaylandKeymap::WaylandKeymap(const QByteArray &layout)
{
    // No environment: XKB_DEFAULT_LAYOUT and the like must not change our keymap.
    m_context.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!m_context)
        return;
    const xkb_rule_names names{"evdev", "pc105", layout.constData(), "", ""};
    m_keymap.reset(xkb_keymap_new_from_names(m_context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

WaylandKeymap::~WaylandKeymap() = default;

QByteArray WaylandKeymap::text() const
{
    if (!m_keymap)
        return {};
    std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(m_keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                      &std::free);
    if (!text)
        return {};
    QByteArray bytes(text.get());
    bytes.append('\0');
    return bytes;
}

std::optional<WaylandKeymap::Key> WaylandKeymap::keyForKeysym(std::uint32_t keysym) const
{
    if (!m_keymap || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    const xkb_keycode_t min = xkb_keymap_min_keycode(m_keymap.get());
    const xkb_keycode_t max = xkb_keymap_max_keycode(m_keymap.get());
    // Level 1 anywhere wins over level 2: "1" is the digit key, not Shift on another key.
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t code = min; code <= max; ++code) {
            if (code < evdevOffset || xkb_keymap_num_levels_for_key(m_keymap.get(), code, 0) <= level)
                continue;
            const xkb_keysym_t *symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), code, 0, level, &symbols);
            for (int i = 0; i < count; ++i) {
                if (symbols[i] == keysym)
                    return Key{code - evdevOffset, level == 1};
            }
        }
    }
    return std::nullopt;
}

std::optional<WaylandKeymap::Key> WaylandKeymap::keyForCharacter(char32_t character) const
{
    switch (character) {
    case U'\n':
        return keyForKeysym(XKB_KEY_Return);
    case U'\t':
        return keyForKeysym(XKB_KEY_Tab);
    default:
        return keyForKeysym(xkb_utf32_to_keysym(std::uint32_t(character)));
    }
}

std::uint32_t WaylandKeymap::modifierMask(const char *name) const
{
    if (!m_keymap)
        return 0;
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap.get(), name);
    return index == XKB_MOD_INVALID ? 0 : std::uint32_t(1) << index;
}

std::uint32_t WaylandKeymap::controlMask() const
{
    return modifierMask(XKB_MOD_NAME_CTRL);
}

std::uint32_t WaylandKeymap::shiftMask() const
{
    return modifierMask(XKB_MOD_NAME_SHIFT);
}

#include "platform/linux/wayland/WaylandKeyState.h"

#include "platform/linux/wayland/WaylandKeymap.h"

#include <xkbcommon/xkbcommon.h>

void WaylandKeyState::StateUnref::operator()(xkb_state *state) const
{
    xkb_state_unref(state);
}

WaylandKeyState::WaylandKeyState(const WaylandKeymap &keymap)
{
    if (keymap.isValid())
        m_state.reset(xkb_state_new(keymap.get()));
}

WaylandKeyState::~WaylandKeyState() = default;

WaylandKeyState::Modifiers WaylandKeyState::update(std::uint32_t evdevCode, bool pressed)
{
    if (m_state)
        xkb_state_update_key(m_state.get(), evdevCode + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    return modifiers();
}

WaylandKeyState::Modifiers WaylandKeyState::modifiers() const
{
    if (!m_state)
        return {};
    return {xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(m_state.get(), XKB_STATE_LAYOUT_EFFECTIVE)};
}

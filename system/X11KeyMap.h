#pragma once

#include "platform/services/KeyEventTap.h"

#include <span>

// How X11 key symbols translate into the key codes and flag bits of HotkeyConfig.h, for the X11
// key event tap. Keys are looked up by the symbol of their first level, so a key is known by its
// label whatever its place on the layout.
namespace X11KeyMap {

std::span<const KeySymbolMapping> entries();

} // namespace X11KeyMap

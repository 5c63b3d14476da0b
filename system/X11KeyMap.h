#pragma once

#include "platform/services/KeyEventTap.h"

#include <QString>

#include <span>

// How X11 key symbols translate into the key codes and flag bits of HotkeyConfig.h, for the X11
// key event tap. Keys are looked up by the symbol of their first level, so a key is known by its
// label whatever its place on the layout.
namespace X11KeyMap {

std::span<const KeySymbolMapping> entries();
// The X name of the key a key code stands for ("ISO_Level3_Shift", "space", "d"), for the log;
// "Code N" for a key the map does not know.
QString keyName(std::int64_t keyCode);

} // namespace X11KeyMap

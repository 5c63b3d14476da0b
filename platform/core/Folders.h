#pragma once

#include <QString>

// Where the program keeps its files. Read from the environment on each call, so tests that point
// HOME and the XDG variables at a temporary folder are honoured.
namespace Folders {

// $XDG_DATA_HOME (default ~/.local/share), the stand-in for Application Support.
QString dataHome();
// The program folder: dataHome() + "/" + product name. Not created here.
QString programFolder();
// $XDG_STATE_HOME (default ~/.local/state), the stand-in for the user's log folder.
QString stateHome();
// $XDG_CONFIG_HOME (default ~/.config): the settings domains live here.
QString configFolder();
QString home();

} // namespace Folders

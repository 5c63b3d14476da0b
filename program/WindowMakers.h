#pragma once

#include "shell/WindowKind.h"

// The program's table from window kind to the function that makes that window's root view.
WindowMakers windowMakers();

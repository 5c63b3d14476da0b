#pragma once

#include "shell/WindowKind.h"

class LinuxServices;

// The program's table from window kind to the function that makes that window's root view. The
// services must outlive every window made.
WindowMakers windowMakers(LinuxServices &services);

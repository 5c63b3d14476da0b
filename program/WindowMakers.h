#pragma once

#include "shell/coordinator/WindowCoordinator.h"
#include "shell/coordinator/WindowKind.h"

class LinuxServices;

// The program's table from window kind to the function that makes that window's root view. The
// services must outlive every window made.
WindowMakers windowMakers(LinuxServices &services);
// The two suggestion cards the coordinator shows in its floating panel.
WindowCoordinator::CorrectionCardMaker correctionCardMaker();
WindowCoordinator::MarrowHintCardMaker marrowHintCardMaker();

#pragma once

// The text insertion of the program over the real Linux backends, for desktop tests: a fixture
// derives from it and reaches the parts by their names. Header only, for desktop tests.

#include "platform/core/Clock.h"
#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/x11/KeyPosterX11.h"
#include "platform/linux/x11/PasteboardX11.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "system/PermissionsManager.h"
#include "system/TextInserter.h"
#include "text/ContextDetector.h"

struct LinuxInsertion {
    AccessibilityAtspi accessibility;
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    // Speech plays no part in inserting text.
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissionsService{recognizer};
    PermissionsManager permissions{permissionsService, accessibility, workspace};
    PasteboardX11 pasteboard;
    KeyPosterX11 poster;
    ContextDetector context{workspace, accessibility};
    TextInserter inserter{pasteboard, poster, context, workspace, permissions, Clock::system()};
};

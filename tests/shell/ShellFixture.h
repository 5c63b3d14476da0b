#pragma once

#include "FakeDictationController.h"

#include "support/TestSupport.h"

#include "app/AppSettings.h"
#include "app/UsageStatistics.h"
#include "legal/LegalUpdateService.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeHttpClient.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/DictationControllerLink.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "system/PermissionsManager.h"

#include <gtest/gtest.h>

#include <memory>

// The shell's models over in-memory doubles.
struct ShellModels {
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    // Never asked to check in these tests: it would go to the portal.
    FakeHttpClient http;
    LegalUpdateService legalUpdates{settings, http};
    FakeClock clock;
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    FakePermissions permissionStore;
    PermissionsManager permissions{permissionStore, accessibility, workspace};
    FakeDictationController controller;
    std::unique_ptr<DictationControllerLink> link = makeDictationControllerLink(controller);
    WindowCoordinator windows{settings, statistics, legalUpdates, workspace, clock};

    // Lets every timer the test left sleeping run out, so no coroutine stays suspended for good.
    ~ShellModels()
    {
        clock.advance(std::chrono::hours(24));
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
    }
};

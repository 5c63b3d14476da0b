#pragma once

#include "FakeDictationController.h"

#include "support/TestSupport.h"

#include "app/AppSettings.h"
#include "app/UsageStatistics.h"
#include "platform/FakeClock.h"
#include "platform/SettingsDomain.h"
#include "shell/DictationControllerLink.h"
#include "shell/ShellServices.h"
#include "shell/WindowCoordinator.h"

#include <QStringList>

#include <memory>

// The shell's models over in-memory doubles; the platform actions go to a transcript.
struct ShellModels {
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    FakeClock clock;
    FakeDictationController controller;
    std::unique_ptr<DictationControllerLink> link = makeDictationControllerLink(controller);
    QStringList services;
    WindowCoordinator windows{settings, statistics, recordingServices(), clock};

    // Lets every timer the test left sleeping run out, so no coroutine stays suspended for good.
    ~ShellModels()
    {
        clock.advance(std::chrono::hours(24));
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
    }

    ShellServices recordingServices()
    {
        return ShellServices{
            [this] { services << QStringLiteral("requestAccessibility"); },
            [this] { services << QStringLiteral("openAccessibilitySettings"); },
            [this] { services << QStringLiteral("checkLawsNow"); },
            [this](const QString &path) { services << QStringLiteral("openFile(") + path + u')'; },
            [this](const QString &path) { services << QStringLiteral("revealFile(") + path + u')'; },
            [this](const QUrl &url) { services << QStringLiteral("openUrl(") + url.toString() + u')'; },
            [this] { services << QStringLiteral("quit"); },
        };
    }
};

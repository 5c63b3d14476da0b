#pragma once

#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "app/UsageStatistics.h"
#include "legal/LegalUpdateService.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeHttpClient.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakeModelDownloader.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "settings/SettingsServices.h"
#include "system/PermissionsManager.h"

#include <vector>

// The settings window's models and services over in-memory doubles, for the widget tests and
// the screenshots. Every probe engine made is kept, so a test can read what the probe did.
struct SettingsFixture {
    static constexpr std::uint32_t builtinID = 1;
    static constexpr std::uint32_t headsetID = 2;

    MemorySettingsDomain domain;
    FakeClock clock;
    AppSettings settings{domain};
    UsageStatistics statistics{domain, clock};
    // Never asked to check here: it would go to the portal.
    FakeHttpClient http;
    LegalUpdateService legalUpdates{settings, http};
    FakeInputDevices devices;
    std::vector<FakeAudioEngine *> probeEngines;
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    FakePermissions permissionStore;
    PermissionsManager permissions{permissionStore, accessibility, workspace};
    FakeLanguageModel languageModel;
    FakeSpeechModels speechModels;
    FakeModelDownloader downloader;
    // A fixed machine, so that the cost lines read the same everywhere.
    SpeechModelDownload modelDownload{downloader, speechModels, settings, SpeechModelDownload::Machine{9, 16'000'000'000}};
    // What the General tab is told of the hotkey route when it is made.
    GeneralTabModel generalTab;
    // What the Permissions tab is told of the desktop at each read.
    DesktopReport desktop{QStringLiteral("sway (Wayland)"),
                          {{DesktopReport::hotkey, QStringLiteral("sway-IPC"), {}},
                           {DesktopReport::frontmost, {}, QStringLiteral("Für Wayland-Programme unbekannt")}}};

    SettingsFixture()
    {
        devices.setDevices({
            FakeInputDevices::input(builtinID, QStringLiteral("builtin"), QStringLiteral("Eingebautes Mikrofon")),
            FakeInputDevices::input(headsetID, QStringLiteral("usb-headset"), QStringLiteral("USB-Headset")),
        });
        devices.setDefaultInputID(builtinID);
        languageModel.setAvailability(LanguageModel::Availability::unavailable);
    }

    SettingsServices services()
    {
        return SettingsServices{settings, statistics, legalUpdates, devices,
                                [this]() -> std::unique_ptr<AudioEngine> {
                                    auto engine = std::make_unique<FakeAudioEngine>(devices);
                                    probeEngines.push_back(engine.get());
                                    return engine;
                                },
                                permissions, languageModel, workspace, &speechModels, &modelDownload,
                                [this] { return generalTab; }, [this] { return desktop; }};
    }
};

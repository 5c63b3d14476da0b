#pragma once

#include "platform/services/DesktopReport.h"
#include "settings/GeneralTabModel.h"

#include <functional>
#include <memory>

class AppSettings;
class AudioEngine;
class InputDevices;
class LanguageModel;
class LegalUpdateService;
class PermissionsManager;
class SpeechModelDownload;
class SpeechModels;
class UsageStatistics;
class Workspace;

// What the settings window reads and changes: the three models, and the services its tabs ask
// (the microphone list and a fresh engine for the level probe, the permissions, the language
// model's availability, the desktop for the footer's link). All of them must outlive the window.
struct SettingsServices {
    AppSettings &settings;
    UsageStatistics &statistics;
    LegalUpdateService &legalUpdates;
    const InputDevices &inputDevices;
    std::function<std::unique_ptr<AudioEngine>()> makeAudioEngine;
    PermissionsManager &permissions;
    LanguageModel &languageModel;
    Workspace &workspace;
    // The installed speech models and the program's one model download; without them the
    // Transcription tab shows only the recognizer choice.
    const SpeechModels *speechModels = nullptr;
    SpeechModelDownload *modelDownload = nullptr;
    // What the General tab is told of the hotkey route, asked each time the tab is made (whether
    // the keyboard devices are readable can change); without it the tab offers no device choice.
    std::function<GeneralTabModel()> generalTab;
    // What this desktop serves of each need, read again with the Permissions tab's ticker; without
    // it the tab shows the three permissions alone.
    std::function<DesktopReport()> desktopReport = {};
};

#pragma once

#include "platform/services/HotkeyTrigger.h"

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
    // What the desktop reports of the hotkey: where only its press, the General tab says so.
    HotkeyTrigger::Reports hotkeyReports = HotkeyTrigger::Reports::pressAndRelease;
};

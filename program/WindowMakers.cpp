#include "program/WindowMakers.h"

#include "platform/services/AudioEngine.h"
#include "program/LinuxServices.h"
#include "settings/SettingsView.h"
#include "shell/WindowCoordinator.h"

#include <QWidget>

// One row per window; a kind without a row is logged as not yet available when opened.
WindowMakers windowMakers(LinuxServices &services)
{
    return {
        {WindowKind::settings,
         [&services](WindowCoordinator &coordinator, const WindowRequest &request) -> std::unique_ptr<QWidget> {
             return std::make_unique<SettingsView>(
                 SettingsServices{coordinator.settings(), coordinator.statistics(), coordinator.legalUpdates(),
                                  services.inputDevices(), [] { return AudioEngine::create(); },
                                  services.permissions(), services.languageModel()},
                 request.settingsSection);
         }},
    };
}

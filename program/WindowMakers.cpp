#include "program/WindowMakers.h"

#include "platform/core/Clock.h"
#include "program/LinuxServices.h"
#include "shell/DictationControllerLink.h"
#include "shell/WindowCoordinator.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"

// One row per window; a kind without a row is logged as not yet available when opened.
WindowMakers windowMakers(LinuxServices &services)
{
    return {
        {WindowKind::history,
         [&services](WindowCoordinator &windows, const WindowRequest &) -> std::unique_ptr<QWidget> {
             return std::make_unique<HistoryView>(std::make_unique<HistoryModel>(
                 windows.controller()->history(), services.pasteboard(), Clock::system()));
         }},
    };
}

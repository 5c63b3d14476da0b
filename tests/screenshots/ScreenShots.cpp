#include "Shots.h"

#include "shell/FakeDictationController.h"

#include "app/AppSettings.h"
#include "app/UsageStatistics.h"
#include "legal/LegalUpdateService.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "program/LinuxServices.h"
#include "program/WindowMakers.h"
#include "shell/DictationControllerLink.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "shell/update/UpdateController.h"

#include <functional>

namespace {

// The whole screen with one of the program's windows as the coordinator opens it: its place, its
// size and the window manager's frame. `make screenshots` renders these on small screens with a
// large font too.
class ScreenShot final : public QWidget {
public:
    explicit ScreenShot(std::function<void(WindowCoordinator &)> open) : m_open(std::move(open))
    {
        // Only the window it opens is seen; the picture is of the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        setProperty("grabsScreen", true);
        m_windows.setWindowMakers(windowMakers(services()));
        m_windows.setController(m_link.get());
        m_windows.setUpdates(&m_updates);
    }
    ~ScreenShot() override
    {
        m_windows.setController(nullptr);
        m_windows.setUpdates(nullptr);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_open)
            std::exchange(m_open, {})(m_windows);
    }

private:
    static LinuxServices &services()
    {
        static LinuxServices shared;
        return shared;
    }

    std::function<void(WindowCoordinator &)> m_open;
    MemorySettingsDomain m_domain;
    AppSettings m_settings{m_domain};
    UsageStatistics m_statistics{m_domain};
    LegalUpdateService m_legalUpdates{m_settings};
    FakeDictationController m_controller;
    std::unique_ptr<DictationControllerLink> m_link = makeDictationControllerLink(m_controller);
    UpdateController m_updates{m_settings};
    WindowCoordinator m_windows{m_settings, m_statistics, m_legalUpdates, services().workspace()};
};

Shot screen(const char *name, std::function<void(WindowCoordinator &)> open)
{
    return {QStringLiteral("screen-") + QLatin1String(name), [open] { return std::make_unique<ScreenShot>(open); }};
}

const ShotRegistration shots({
    screen("settings", [](WindowCoordinator &w) { w.showSettings(SettingsSection::general); }),
    screen("settings-transcription", [](WindowCoordinator &w) { w.showSettings(SettingsSection::transcription); }),
    screen("onboarding", [](WindowCoordinator &w) { w.showOnboarding(); }),
    screen("about", [](WindowCoordinator &w) { w.showAbout(); }),
    screen("law-lookup", [](WindowCoordinator &w) { w.showLegalLookup(); }),
    screen("history", [](WindowCoordinator &w) { w.showHistory(); }),
    screen("update", [](WindowCoordinator &w) { w.showUpdateWindow(); }),
    screen("marrow", [](WindowCoordinator &w) { w.showMarrow(); }),
});

} // namespace

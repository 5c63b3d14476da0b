#include "Shots.h"

#include "shell/FakeDictationController.h"

#include "app/AppSettings.h"
#include "app/UsageStatistics.h"
#include "legal/LegalUpdateService.h"
#include "platform/fakes/FakeHttpClient.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "program/LinuxServices.h"
#include "program/WindowMakers.h"
#include "shell/coordinator/SettingsSection.h"
#include "shell/DictationControllerLink.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "shell/coordinator/WindowKind.h"
#include "shell/update/UpdateController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>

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
    FakeHttpClient m_http;
    LegalUpdateService m_legalUpdates{m_settings, m_http};
    FakeDictationController m_controller;
    std::unique_ptr<DictationControllerLink> m_link = makeDictationControllerLink(m_controller);
    UpdateController m_updates{m_settings};
    WindowCoordinator m_windows{m_settings, m_statistics, m_legalUpdates, services().workspace()};
};

Shot screen(const char *name, std::function<void(WindowCoordinator &)> open)
{
    return {QStringLiteral("screen-") + QLatin1String(name), [open] { return std::make_unique<ScreenShot>(open); }};
}

// The settings window opened at each section, as the menu or another window opens it.
std::vector<Shot> settingsScreens()
{
    std::vector<Shot> shots{screen("settings", [](WindowCoordinator &w) { w.showSettings(SettingsSection::general); })};
    for (const SettingsSection section : allCases<SettingsSection>()) {
        if (section == SettingsSection::general)
            continue;
        const QByteArray name = "settings-" + rawValue(section).toLatin1();
        shots.push_back(screen(name.constData(), [section](WindowCoordinator &w) { w.showSettings(section); }));
    }
    return shots;
}

// The law lookup with § 1814 BGB chosen, its buttons shown; `narrowest` at the least size the
// window allows, as a tiling window manager puts it beside another window.
void showChosenSection(WindowCoordinator &windows, bool narrowest)
{
    windows.showLegalLookup();
    QWidget *view = windows.window(WindowKind::legalLookup);
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("lawSearch"));
    search->setText(QStringLiteral("1814 BGB"));
    emit search->returnPressed();
    QDeadlineTimer deadline(std::chrono::seconds(30));
    const auto chosen = [view] {
        const QWidget *insert = view->findChild<QWidget *>(QStringLiteral("lawInsert"));
        return insert && insert->isVisible();
    };
    while (!chosen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (narrowest) {
        QWidget *top = view->window();
        // Resized only once the window manager has framed the window: before that the new size
        // goes with a position, which the manager takes for the inner window's and moves the frame.
        QDeadlineTimer framed(std::chrono::seconds(10));
        while (top->frameGeometry() == top->geometry() && !framed.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        top->resize(top->minimumSize().expandedTo(top->minimumSizeHint()));
    }
}

const ShotRegistration settings(settingsScreens());

const ShotRegistration shots({
    screen("onboarding", [](WindowCoordinator &w) { w.showOnboarding(); }),
    screen("about", [](WindowCoordinator &w) { w.showAbout(); }),
    screen("law-lookup", [](WindowCoordinator &w) { w.showLegalLookup(); }),
    screen("law-lookup-section", [](WindowCoordinator &w) { showChosenSection(w, false); }),
    screen("law-lookup-narrowest", [](WindowCoordinator &w) { showChosenSection(w, true); }),
    screen("history", [](WindowCoordinator &w) { w.showHistory(); }),
    screen("update", [](WindowCoordinator &w) { w.showUpdateWindow(); }),
    screen("marrow", [](WindowCoordinator &w) { w.showMarrow(); }),
});

} // namespace

#pragma once

#include "shell/tray/StatusMenuModel.h"

#include "platform/core/Published.h"
#include "platform/services/DesktopReport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppSettings;
class DictationControllerLink;
class PermissionsManager;
class QMenu;
class QSystemTrayIcon;
class SelfTests;
class WindowCoordinator;

// The program's face on the desktop: the tray item, whose icon and tooltip follow the dictation
// phase, and its menu, rebuilt whenever something it shows changes. Main thread only; the models
// and the permissions manager must outlive it.
class StatusItemController final : public QObject {
    Q_OBJECT
public:
    using Action = StatusMenuModel::Action;

    // desktopReport: what this desktop serves, for why the hotkey is blocked; without it the
    // blocked hotkey names the accessibility, as on X11.
    StatusItemController(DictationControllerLink &controller, AppSettings &settings, WindowCoordinator &windows,
                         PermissionsManager &permissions, std::function<DesktopReport()> desktopReport = {});
    ~StatusItemController() override;

    QSystemTrayIcon &statusItem() const { return *m_statusItem; }
    QMenu &menu() const { return *m_menu; }
    const StatusMenuModel &menuModel() const { return m_model; }
    // "brand" while idle, else the phase's symbol name.
    const QString &iconSymbol() const { return m_iconSymbol; }

    // The self-tests the help menu starts; must outlive the controller. Without them their items
    // only log that they are missing.
    void setSelfTests(SelfTests *selfTests);

    // What a menu item does; the menu calls this.
    void perform(Action action);

private:
    void updateIcon(const DictationPhase &phase);
    std::optional<QString> selfTestStep() const;
    void rebuildMenu();
    void fill(QMenu &menu, const QList<StatusMenuModel::Item> &items);
    void selfTestNotYetBuilt(const QString &category, const QString &name);

    DictationControllerLink &m_controller;
    AppSettings &m_settings;
    WindowCoordinator &m_windows;
    PermissionsManager &m_permissions;
    std::function<DesktopReport()> m_desktopReport;
    SelfTests *m_selfTests = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_menu;
    StatusMenuModel m_model;
    QString m_iconSymbol;
    std::vector<Subscription> m_cancellables;
    Subscription m_selfTestSteps;
};

#include "shell/tray/StatusItemController.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "legal/LegalUpdateService.h"
#include "platform/core/MainThread.h"
#include "platform/services/Workspace.h"
#include "shell/DictationControllerLink.h"
#include "shell/update/UpdateController.h"
#include "shell/tray/TrayIcon.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "shell/selftest/SelfTests.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/Look.h"
#include "system/PermissionsManager.h"
#include "system/TriggerHotkeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QSystemTrayIcon>

namespace {

const QString brandSymbol = QStringLiteral("brand");

} // namespace

StatusItemController::StatusItemController(DictationControllerLink &controller, AppSettings &settings,
                                           WindowCoordinator &windows, PermissionsManager &permissions,
                                           std::function<DesktopReport()> desktopReport)
    : m_controller(controller), m_settings(settings), m_windows(windows), m_permissions(permissions),
      m_desktopReport(std::move(desktopReport)), m_statusItem(std::make_unique<QSystemTrayIcon>()),
      m_menu(std::make_unique<QMenu>())
{
    m_iconSymbol = brandSymbol;
    m_statusItem->setIcon(TrayIcon::icon(TrayIcon::State::idle));
    m_statusItem->setToolTip(Brand::productName);
    rebuildMenu();
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the menu as well, as the menu-bar item does.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    // Whether a tray shows it, now and later, the desktop's routes follow and log.
    m_statusItem->show();

    // Each change reaches the menu on a later turn of the event loop, after the value is in place.
    m_cancellables.push_back(m_controller.state().phase.subscribe([this](const DictationPhase &phase) {
        MainThread::post(this, [this, phase] {
            updateIcon(phase);
            rebuildMenu();
        });
    }));
    m_cancellables.push_back(
        m_controller.state().hotkeyBlocked.subscribe([this](bool) { MainThread::post(this, [this] { rebuildMenu(); }); }));
    m_cancellables.push_back(m_controller.state().hotkeyUse.subscribeToChanges(
        [this](HotkeyUse) { MainThread::post(this, [this] { rebuildMenu(); }); }));
    m_cancellables.push_back(m_windows.lastNotice.subscribe(
        [this](const std::optional<QString> &) { MainThread::post(this, [this] { rebuildMenu(); }); }));
    m_cancellables.push_back(
        m_settings.hotkey.subscribe([this](const HotkeyConfig &) { MainThread::post(this, [this] { rebuildMenu(); }); }));
    // The copy item follows the text itself: a law text inserted from the lookup changes it
    // without any phase change.
    m_cancellables.push_back(m_controller.state().lastInsertedText.subscribeToChanges(
        [this](const QString &) { MainThread::post(this, [this] { rebuildMenu(); }); }));
}

StatusItemController::~StatusItemController()
{
    m_cancellables.clear();
    m_statusItem->setContextMenu(nullptr);
}

void StatusItemController::setSelfTests(SelfTests *selfTests)
{
    m_selfTestSteps = {};
    m_selfTests = selfTests;
    if (!m_selfTests)
        return;
    m_selfTestSteps = m_selfTests->pipelineStep.subscribeToChanges([this](const std::optional<QString> &) {
        MainThread::post(this, [this] {
            updateIcon(m_controller.state().phase());
            rebuildMenu();
        });
    });
}

std::optional<QString> StatusItemController::selfTestStep() const
{
    return m_selfTests ? m_selfTests->pipelineStep() : std::nullopt;
}

void StatusItemController::updateIcon(const DictationPhase &phase)
{
    // A running check shows as work in the icon while no dictation has anything to show.
    const std::optional<QString> step = selfTestStep();
    if (phase.kind() == DictationPhase::Kind::idle && step) {
        m_iconSymbol = brandSymbol;
        m_statusItem->setIcon(TrayIcon::icon(TrayIcon::State::busy));
        m_statusItem->setToolTip(Brand::productName + QStringLiteral(" – ") + *step);
        return;
    }
    m_iconSymbol = phase.kind() == DictationPhase::Kind::idle ? brandSymbol : phase.symbolName();
    m_statusItem->setIcon(TrayIcon::icon(TrayIcon::stateOf(phase)));
    m_statusItem->setToolTip(Brand::productName + QStringLiteral(" – ") + phase.statusText());
}

void StatusItemController::rebuildMenu()
{
    const DictationControllerState &state = m_controller.state();
    std::optional<QString> hotkeyUnbound;
    if (state.hotkeyBlocked() && m_desktopReport) {
        const DesktopReport::Need hotkey = m_desktopReport().need(DesktopReport::hotkey);
        if (!hotkey.isServed())
            hotkeyUnbound = hotkey.missing;
    }
    m_model = StatusMenuModel::of({state.phase(), hotkeyName(m_settings.hotkey(), state.hotkeyUse()), state.hotkeyBlocked(),
                                   m_windows.lastNotice(), state.lastInsertedText(), selfTestStep(),
                                   std::move(hotkeyUnbound)});
    // One menu object refilled: the tray host keeps the menu it was given. clear() deletes the
    // actions but not the submenus, which would pile up with every rebuild; later, because a rebuild
    // may come while one of them is still open.
    const QList<QMenu *> submenus = m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    m_menu->clear();
    for (QMenu *submenu : submenus)
        submenu->deleteLater();
    fill(*m_menu, m_model.items);
}

void StatusItemController::fill(QMenu &menu, const QList<StatusMenuModel::Item> &items)
{
    using Kind = StatusMenuModel::Item::Kind;
    for (const auto &item : items) {
        switch (item.kind) {
        case Kind::separator:
            menu.addSeparator();
            break;
        case Kind::submenu: {
            QMenu *submenu = menu.addMenu(Look::actionText(item.title));
            fill(*submenu, item.children);
            break;
        }
        case Kind::item: {
            QAction *action = menu.addAction(Look::actionText(item.title));
            action->setEnabled(item.enabled);
            if (item.action != Action::none) {
                const Action what = item.action;
                connect(action, &QAction::triggered, this, [this, what] { perform(what); });
            }
            break;
        }
        }
    }
}

void StatusItemController::selfTestNotYetBuilt(const QString &category, const QString &name)
{
    DiagnosticsLog::note(category, name + QStringLiteral(" ist in dieser Fassung noch nicht enthalten."));
}

void StatusItemController::perform(Action action)
{
    Workspace &workspace = m_windows.workspace();
    switch (action) {
    case Action::none:
        break;
    case Action::openSettings:
        m_windows.showSettings(SettingsSection::general);
        break;
    case Action::openOnboarding:
        m_windows.showOnboarding();
        break;
    case Action::cancelDictation:
        m_controller.cancelDictation();
        break;
    case Action::clearNotice:
        m_windows.clearNotice();
        break;
    case Action::toggleDictation:
        m_controller.toggleDictation();
        break;
    case Action::openLegal:
        m_windows.showLegalLookup();
        break;
    case Action::openHistory:
        m_windows.showHistory();
        break;
    case Action::openAbout:
        m_windows.showAbout();
        break;
    case Action::openMarrow:
        m_windows.showMarrow();
        break;
    case Action::checkForUpdates:
        if (UpdateController *updates = m_windows.updates())
            updates->checkForUpdates();
        break;
    case Action::checkLaws:
        m_windows.legalUpdates().checkNow();
        m_windows.showSettings(SettingsSection::laws);
        break;
    case Action::writeDiagnostics:
        m_controller.writeDiagnostics();
        CannotOpenNotice::revealLog(workspace, QStringLiteral("Die Diagnose steht im Protokoll."));
        break;
    case Action::runBenchmark:
        if (m_selfTests)
            m_selfTests->runEngineComparison();
        else
            selfTestNotYetBuilt(LogCategory::bench, QStringLiteral("Der Engine-Vergleich"));
        break;
    case Action::runFieldProbe:
        if (m_selfTests)
            m_selfTests->runFieldProbe();
        else
            selfTestNotYetBuilt(LogCategory::feldprobe, QStringLiteral("Die Feldbeobachtung"));
        break;
    case Action::runProbe:
        if (m_selfTests)
            m_selfTests->runPipelineCheck();
        else
            selfTestNotYetBuilt(LogCategory::probe, QStringLiteral("Die Kettenprüfung"));
        break;
    case Action::openLog:
        CannotOpenNotice::openLog(workspace);
        break;
    case Action::openPermissions:
        m_windows.showSettings(SettingsSection::permissions);
        break;
    case Action::openAccessibilitySettings:
        // The platform's own prompt when not trusted; its answer is not used.
        m_permissions.requestAccessibility();
        m_permissions.openSystemSettings(PermissionsManager::SettingsPane::accessibility);
        break;
    case Action::copyLastText: {
        // One plain string, nothing else of an earlier owner.
        auto *data = new QMimeData;
        data->setText(m_controller.state().lastInsertedText());
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        break;
    }
    case Action::quit:
        QCoreApplication::quit();
        break;
    }
}

#pragma once

#include "app/WindowCoordinating.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Published.h"
#include "shell/coordinator/SettingsSection.h"
#include "shell/coordinator/WindowKind.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Clock;
class DictationControllerLink;
class LegalUpdateService;
class OverlayPanel;
class PanelSurfaces;
class QWidget;
class SuggestionPanel;
class UpdateController;
class UsageStatistics;
class Workspace;

// The one place that creates, keeps and shows the program's windows and floating panels: the
// recording overlay, one suggestion card at a time, and the windows opened from the menu. It also
// holds the last clean-up failure notice the menu shows. Main thread only.
class WindowCoordinator final : public WindowCoordinating {
public:
    struct Timeouts {
        std::chrono::milliseconds correctionCard;
        std::chrono::milliseconds marrowHintCard;
        std::chrono::milliseconds noticeReset;
    };
    static constexpr Timeouts standardTimeouts{std::chrono::seconds(20), std::chrono::seconds(30), std::chrono::seconds(30)};

    // The card views come with their own windows; until one is set its card is not shown.
    using CorrectionCardMaker = std::function<std::unique_ptr<QWidget>(
        const CorrectionSuggestion &suggestion, std::function<void()> onAccept, std::function<void()> onDismiss)>;
    using MarrowHintCardMaker =
        std::function<std::unique_ptr<QWidget>(std::function<void()> onOpen, std::function<void()> onDismiss)>;

    // Puts nothing on screen. The models, the workspace and the clock must outlive the coordinator.
    WindowCoordinator(AppSettings &settings, UsageStatistics &statistics, LegalUpdateService &legalUpdates,
                      Workspace &workspace);
    WindowCoordinator(AppSettings &settings, UsageStatistics &statistics, LegalUpdateService &legalUpdates,
                      Workspace &workspace, Clock &clock, Timeouts timeouts = standardTimeouts);
    ~WindowCoordinator() override;
    WindowCoordinator(const WindowCoordinator &) = delete;
    WindowCoordinator &operator=(const WindowCoordinator &) = delete;

    ChangeSignal changed;
    Published<std::optional<QString>> lastNotice{std::nullopt, &changed};

    // Not owned; the application delegate clears it before the controller goes.
    DictationControllerLink *controller() const { return m_controller; }
    void setController(DictationControllerLink *controller) { m_controller = controller; }
    // Not owned; likewise.
    UpdateController *updates() const { return m_updates; }
    void setUpdates(UpdateController *updates) { m_updates = updates; }

    AppSettings &settings() const { return m_settings; }
    UsageStatistics &statistics() const { return m_statistics; }
    LegalUpdateService &legalUpdates() const { return m_legalUpdates; }
    Workspace &workspace() const { return m_workspace; }

    // The program's table of window makers; a window without a maker is not shown (logged).
    void setWindowMakers(WindowMakers makers) { m_windowMakers = std::move(makers); }
    // The root view of that kind's window when it exists (its window() is the top level).
    QWidget *window(WindowKind kind) const;

    // Not owned; where the desktop has floating surfaces of its own (Wayland's layer shell) the
    // overlay and the cards show on them, else as windows. Set before the first show.
    void setPanelSurfaces(PanelSurfaces *surfaces) { m_panelSurfaces = surfaces; }

    void setCorrectionCardMaker(CorrectionCardMaker maker) { m_correctionCardMaker = std::move(maker); }
    void setMarrowHintCardMaker(MarrowHintCardMaker maker) { m_marrowHintCardMaker = std::move(maker); }

    // Windows.
    void showSettings(SettingsSection section);
    void showOnboarding() override;
    void showAbout();
    void showLegalLookup();
    void showHistory();
    void showUpdateWindow();
    void hideUpdateWindow();
    void showMarrow();
    // The onboarding's finish: marks it completed, releases its window, installs the hotkey.
    void finishOnboarding();
    // The sibling-product window's close: hides it; the window is kept.
    void closeMarrow();

    // The recording overlay.
    void showOverlay() override;
    void hideOverlay() override;
    OverlayPanel *overlayPanel() const { return m_overlayPanel.get(); }

    // Suggestion cards.
    void showCorrectionSuggestion(const CorrectionSuggestion &suggestion) override;
    void showMarrowHintIfDue();
    SuggestionPanel *suggestionPanel() const { return m_suggestionPanel.get(); }

    // The notice.
    void showEnhancementFailureNotice(const QString &text) override;
    void clearNotice();

private:
    struct LaterDeleter {
        void operator()(SuggestionPanel *panel) const;
    };

    void dismissSuggestion();
    // False when the card could not be put on screen.
    bool presentCard(std::unique_ptr<QWidget> card, std::chrono::milliseconds timeout);
    void presentWindow(WindowKind kind, const WindowRequest &request = {});
    void releaseWindow(WindowKind kind);
    QCoro::Task<> dismissSuggestionAfter(std::chrono::milliseconds delay, quint64 generation, LifetimeToken alive);
    QCoro::Task<> clearNoticeAfter(std::chrono::milliseconds delay, quint64 generation, LifetimeToken alive);

    AppSettings &m_settings;
    UsageStatistics &m_statistics;
    LegalUpdateService &m_legalUpdates;
    Workspace &m_workspace;
    Clock &m_clock;
    Timeouts m_timeouts;
    DictationControllerLink *m_controller = nullptr;
    UpdateController *m_updates = nullptr;
    PanelSurfaces *m_panelSurfaces = nullptr;
    std::unique_ptr<OverlayPanel> m_overlayPanel;
    std::unique_ptr<SuggestionPanel, LaterDeleter> m_suggestionPanel;
    WindowMakers m_windowMakers;
    // A window as shown: its top level, which holds the root view itself or a scroll area around it.
    struct Kept {
        std::unique_ptr<QWidget> top;
        QWidget *view = nullptr;
    };
    std::map<WindowKind, Kept> m_windows;
    CorrectionCardMaker m_correctionCardMaker;
    MarrowHintCardMaker m_marrowHintCardMaker;
    // A timer acts only when nothing newer has replaced what it was started for.
    quint64 m_suggestionGeneration = 0;
    quint64 m_noticeGeneration = 0;
    Lifetime m_lifetime;
};

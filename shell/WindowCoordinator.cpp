#include "shell/WindowCoordinator.h"

#include "app/AppSettings.h"
#include "app/Brand.h"
#include "app/DiagnosticsLog.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "shell/DictationControllerLink.h"
#include "shell/OverlayPanel.h"
#include "shell/OverlayView.h"
#include "shell/SuggestionPanel.h"
#include "shell/UpdateController.h"
#include "system/CorrectionSuggestion.h"

WindowCoordinator::WindowCoordinator(AppSettings &settings, UsageStatistics &statistics,
                                     LegalUpdateService &legalUpdates, Workspace &workspace)
    : WindowCoordinator(settings, statistics, legalUpdates, workspace, Clock::system())
{
}

WindowCoordinator::WindowCoordinator(AppSettings &settings, UsageStatistics &statistics,
                                     LegalUpdateService &legalUpdates, Workspace &workspace, Clock &clock,
                                     Timeouts timeouts)
    : m_settings(settings), m_statistics(statistics), m_legalUpdates(legalUpdates), m_workspace(workspace),
      m_clock(clock), m_timeouts(timeouts)
{
}

WindowCoordinator::~WindowCoordinator()
{
    *m_alive = false;
}

void WindowCoordinator::LaterDeleter::operator()(SuggestionPanel *panel) const
{
    // The card's own button may be what dismissed it.
    panel->hide();
    panel->deleteLater();
}

// Windows ---------------------------------------------------------------------------------------

void WindowCoordinator::windowNotYetBuilt(const QString &title)
{
    DiagnosticsLog::note(QStringLiteral("fenster"), QStringLiteral("Fenster „") + title
                                                          + QStringLiteral("“ gibt es in dieser Fassung noch nicht."));
}

void WindowCoordinator::showSettings(SettingsSection section)
{
    Q_UNUSED(section);
    windowNotYetBuilt(Brand::productName + QStringLiteral(" – Einstellungen"));
}

void WindowCoordinator::showOnboarding()
{
    windowNotYetBuilt(Brand::productName + QStringLiteral(" einrichten"));
}

void WindowCoordinator::showAbout()
{
    windowNotYetBuilt(QStringLiteral("Über ") + Brand::productName);
}

void WindowCoordinator::showLegalLookup()
{
    windowNotYetBuilt(QStringLiteral("Gesetze nachschlagen – BGB und FamFG"));
}

void WindowCoordinator::showHistory()
{
    if (!m_controller)
        return;
    windowNotYetBuilt(QStringLiteral("Diktatverlauf"));
}

void WindowCoordinator::showUpdateWindow()
{
    if (!m_updates)
        return;
    windowNotYetBuilt(Brand::productName + QStringLiteral(" aktualisieren"));
}

void WindowCoordinator::hideUpdateWindow() {}

void WindowCoordinator::showMarrow()
{
    windowNotYetBuilt(QStringLiteral("Die ") + Brand::marrowName + QStringLiteral(" kennenlernen"));
}

// Overlay ---------------------------------------------------------------------------------------

void WindowCoordinator::showOverlay()
{
    if (!m_overlayPanel) {
        if (!m_controller)
            return;
        m_overlayPanel = std::make_unique<OverlayPanel>(std::make_unique<OverlayView>(*m_controller, m_settings));
    }
    // Every show follows the pointer's screen.
    m_overlayPanel->positionAtBottomCenter();
    m_overlayPanel->orderFrontRegardless();
}

void WindowCoordinator::hideOverlay()
{
    if (m_overlayPanel)
        m_overlayPanel->orderOut();
}

// Suggestion cards ------------------------------------------------------------------------------

void WindowCoordinator::dismissSuggestion()
{
    ++m_suggestionGeneration;
    m_suggestionPanel.reset();
}

void WindowCoordinator::presentCard(std::unique_ptr<QWidget> card, std::chrono::milliseconds timeout)
{
    m_suggestionPanel.reset(new SuggestionPanel(std::move(card)));
    m_suggestionPanel->positionAboveOverlay();
    m_suggestionPanel->orderFrontRegardless();
    dismissSuggestionAfter(timeout, m_suggestionGeneration, m_alive);
}

void WindowCoordinator::showCorrectionSuggestion(const CorrectionSuggestion &suggestion)
{
    dismissSuggestion();
    if (!m_correctionCardMaker) {
        DiagnosticsLog::trace(QStringLiteral("learn"), QStringLiteral("Vorschlag „") + suggestion.corrected
                                                           + QStringLiteral("“ nicht gezeigt: keine Karte vorhanden."));
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    const QString corrected = suggestion.corrected;
    auto accept = [this, alive, corrected] {
        if (!alive.lock())
            return;
        m_settings.addUserTerm(corrected);
        DiagnosticsLog::note(QStringLiteral("learn"),
                             QStringLiteral("„") + corrected + QStringLiteral("“ ins Wörterbuch übernommen."));
        dismissSuggestion();
    };
    auto dismiss = [this, alive] {
        if (alive.lock())
            dismissSuggestion();
    };
    presentCard(m_correctionCardMaker(suggestion, std::move(accept), std::move(dismiss)), m_timeouts.correctionCard);
}

void WindowCoordinator::showMarrowHintIfDue()
{
    const QDateTime now = m_clock.now();
    if (!m_settings.marrowHintIsDue(now))
        return;
    if (!m_marrowHintCardMaker) {
        // Not counted as shown: the user has not seen it.
        DiagnosticsLog::trace(QStringLiteral("marrow"), QStringLiteral("Hinweis fällig, aber keine Karte vorhanden."));
        return;
    }
    m_settings.markMarrowHintShown(now);
    dismissSuggestion();
    const std::weak_ptr<bool> alive = m_alive;
    auto open = [this, alive] {
        if (!alive.lock())
            return;
        m_settings.recordMarrowLinkOpened();
        m_workspace.openUrl(Brand::marrowURL());
        dismissSuggestion();
    };
    auto later = [this, alive] {
        if (!alive.lock())
            return;
        m_settings.recordMarrowHintDismissal();
        dismissSuggestion();
    };
    presentCard(m_marrowHintCardMaker(std::move(open), std::move(later)), m_timeouts.marrowHintCard);
    DiagnosticsLog::note(QStringLiteral("marrow"), QStringLiteral("Hinweis auf die ") + Brand::marrowName
                                                       + QStringLiteral(" gezeigt."));
}

QCoro::Task<> WindowCoordinator::dismissSuggestionAfter(std::chrono::milliseconds delay, quint64 generation,
                                                        std::weak_ptr<bool> alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(delay);
    // `this` only once we know the coordinator is still there.
    if (!alive.lock() || generation != m_suggestionGeneration)
        co_return;
    dismissSuggestion();
}

// Notice ----------------------------------------------------------------------------------------

void WindowCoordinator::showEnhancementFailureNotice(const QString &text)
{
    lastNotice = text;
    clearNoticeAfter(m_timeouts.noticeReset, ++m_noticeGeneration, m_alive);
}

void WindowCoordinator::clearNotice()
{
    ++m_noticeGeneration;
    lastNotice = std::nullopt;
}

QCoro::Task<> WindowCoordinator::clearNoticeAfter(std::chrono::milliseconds delay, quint64 generation,
                                                  std::weak_ptr<bool> alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(delay);
    if (!alive.lock() || generation != m_noticeGeneration)
        co_return;
    lastNotice = std::nullopt;
}

#include "shell/coordinator/WindowCoordinator.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/PanelSurfaces.h"
#include "platform/services/Workspace.h"
#include "shell/DictationControllerLink.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/overlay/OverlayView.h"
#include "shell/panels/SuggestionPanel.h"
#include "shell/update/UpdateController.h"
#include "shell/style/CannotOpenNotice.h"
#include "system/CorrectionSuggestion.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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
    m_lifetime.end();
}

void WindowCoordinator::LaterDeleter::operator()(SuggestionPanel *panel) const
{
    // The card's own button may be what dismissed it.
    panel->hide();
    panel->deleteLater();
}

// Windows ---------------------------------------------------------------------------------------

WindowFrame windowFrame(WindowKind kind)
{
    switch (kind) {
    case WindowKind::settings:
        return {Brand::productName + QStringLiteral(" – Einstellungen"), QSize(800, 580), false};
    case WindowKind::onboarding:
        return {Brand::productName + QStringLiteral(" einrichten"), QSize(620, 720), false};
    case WindowKind::about:
        return {QStringLiteral("Über ") + Brand::productName, QSize(400, 0), false, false};
    case WindowKind::legalLookup:
        return {QStringLiteral("Gesetze nachschlagen – BGB und FamFG"), QSize(820, 520), true};
    case WindowKind::history:
        return {QStringLiteral("Diktatverlauf"), QSize(780, 520), true};
    case WindowKind::update:
        return {Brand::productName + QStringLiteral(" aktualisieren"), QSize(460, 320), false, false};
    case WindowKind::marrow:
        return {QStringLiteral("Die ") + Brand::marrowName + QStringLiteral(" kennenlernen"), QSize(460, 0), false, false};
    }
    return {};
}

WindowPlacement placeWindow(QSize wanted, QSize needs, QRect available, QMargins frame, int scrollBarExtent)
{
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    QSize size = wanted.expandedTo(needs).boundedTo(room);
    // A scroll bar takes room of its own from the other direction, where there is any.
    const bool tall = needs.height() > size.height();
    const bool wide = needs.width() > size.width();
    if (tall)
        size.setWidth(std::min(room.width(), std::max(size.width(), needs.width() + scrollBarExtent)));
    if (wide)
        size.setHeight(std::min(room.height(), std::max(size.height(), needs.height() + scrollBarExtent)));
    QRect box(QPoint(), size.grownBy(frame));
    box.moveCenter(available.center());
    // Never past the free area, the top left last: the title bar stays within reach.
    box.moveRight(std::min(box.right(), available.right()));
    box.moveBottom(std::min(box.bottom(), available.bottom()));
    box.moveLeft(std::max(box.left(), available.left()));
    box.moveTop(std::max(box.top(), available.top()));
    return {box.topLeft(), size, tall || wide};
}

namespace {

// What the root view cannot do without: its layout's minimum, and for a window as tall as its
// content that content's height at the window's width.
QSize neededSize(QWidget &view, const QSize &wanted, bool fittingHeight)
{
    QSize needs = view.layout() ? view.layout()->totalMinimumSize() : view.minimumSizeHint();
    needs = needs.expandedTo(QSize(0, 0));
    if (fittingHeight) {
        needs.setWidth(std::max(needs.width(), wanted.width()));
        needs.setHeight(std::max(needs.height(), wanted.height()));
    }
    return needs;
}

const QScreen *screenUnderPointer()
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QWidget *WindowCoordinator::window(WindowKind kind) const
{
    const auto it = m_windows.find(kind);
    return it == m_windows.end() ? nullptr : it->second.view;
}

void WindowCoordinator::presentWindow(WindowKind kind, const WindowRequest &request)
{
    QWidget *existing = window(kind);
    if (!existing) {
        const WindowFrame frame = windowFrame(kind);
        const auto maker = m_windowMakers.find(kind);
        if (maker == m_windowMakers.end() || !maker->second) {
            DiagnosticsLog::note(LogCategory::fenster, QStringLiteral("Fenster „") + frame.title
                                                                  + QStringLiteral("“ gibt es in dieser Fassung noch nicht."));
            return;
        }
        std::unique_ptr<QWidget> made = maker->second(*this, request);
        if (!made)
            return;
        QSize wanted = frame.size;
        const bool fittingHeight = wanted.height() <= 0;
        if (fittingHeight) {
            const int fitting = made->hasHeightForWidth() ? made->heightForWidth(wanted.width()) : made->sizeHint().height();
            wanted.setHeight(kind == WindowKind::marrow ? std::max(fitting, 360) : fitting);
        }
        const QSize needs = neededSize(*made, wanted, fittingHeight);
        const QScreen *screen = screenUnderPointer();
        const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), wanted.grownBy(windowFrameAllowance));
        const WindowPlacement placement = placeWindow(wanted, needs, available, windowFrameAllowance,
                                                      made->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        QWidget *view = made.get();
        std::unique_ptr<QWidget> top = std::move(made);
        if (placement.scrolls) {
            // Taller or wider than the screen: the whole content scrolls inside the window.
            view->setMinimumSize(view->minimumSize().boundedTo(placement.size).expandedTo(needs));
            view->setMaximumSize(view->maximumSize().expandedTo(needs));
            auto scroll = std::make_unique<QScrollArea>();
            scroll->setObjectName(QStringLiteral("windowScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setWidget(top.release());
            top = std::move(scroll);
        }
        // A top-level window whose close only hides it: the coordinator keeps it. The small fixed
        // windows are dialogs to the window manager, which then offers neither minimise nor maximise.
        Qt::WindowFlags flags = (frame.minimizable ? Qt::Window : Qt::Tool) | Qt::CustomizeWindowHint
            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (frame.minimizable)
            flags |= Qt::WindowMinimizeButtonHint;
        if (frame.resizable)
            flags |= Qt::WindowMaximizeButtonHint;
        top->setParent(nullptr, flags);
        top->setAttribute(Qt::WA_DeleteOnClose, false);
        top->setWindowTitle(frame.title);
        if (frame.resizable) {
            top->setMinimumSize(top->minimumSize().boundedTo(placement.size));
            top->resize(placement.size);
        } else {
            top->setFixedSize(placement.size);
        }
        top->move(placement.framePosition);
        m_windows[kind] = Kept{std::move(top), view};
        existing = view;
    }
    QWidget *top = existing->window();
    top->show();
    top->raise();
    top->activateWindow();
}

void WindowCoordinator::releaseWindow(WindowKind kind)
{
    const auto it = m_windows.find(kind);
    if (it == m_windows.end())
        return;
    std::unique_ptr<QWidget> window = std::move(it->second.top);
    m_windows.erase(it);
    window->hide();
    // The window's own button may be what released it.
    window.release()->deleteLater();
}

void WindowCoordinator::showSettings(SettingsSection section)
{
    presentWindow(WindowKind::settings, WindowRequest{section});
}

void WindowCoordinator::showOnboarding()
{
    presentWindow(WindowKind::onboarding);
}

void WindowCoordinator::finishOnboarding()
{
    m_settings.hasCompletedOnboarding = true;
    releaseWindow(WindowKind::onboarding);
    if (m_controller)
        m_controller->installHotkey();
}

void WindowCoordinator::showAbout()
{
    presentWindow(WindowKind::about);
}

void WindowCoordinator::showLegalLookup()
{
    presentWindow(WindowKind::legalLookup);
}

void WindowCoordinator::showHistory()
{
    if (!m_controller)
        return;
    presentWindow(WindowKind::history);
}

void WindowCoordinator::showUpdateWindow()
{
    if (!m_updates)
        return;
    presentWindow(WindowKind::update);
}

void WindowCoordinator::hideUpdateWindow()
{
    releaseWindow(WindowKind::update);
}

void WindowCoordinator::showMarrow()
{
    presentWindow(WindowKind::marrow);
}

void WindowCoordinator::closeMarrow()
{
    if (QWidget *marrow = window(WindowKind::marrow))
        marrow->window()->close();
}

// Overlay ---------------------------------------------------------------------------------------

void WindowCoordinator::showOverlay()
{
    if (!m_overlayPanel) {
        if (!m_controller)
            return;
        m_overlayPanel = std::make_unique<OverlayPanel>(
            std::make_unique<OverlayView>(*m_controller, m_settings),
            m_panelSurfaces ? m_panelSurfaces->makeSurface(PanelSurface::Clicks::passThrough) : nullptr);
    }
    // Every show follows the pointer's screen, and the desktop's compositing as it is now.
    m_overlayPanel->setCompositing(m_workspace.hasCompositor());
    m_overlayPanel->positionAtBottomCenter();
    // A surface is on every desktop by itself.
    if (!m_overlayPanel->isVisible() && !m_overlayPanel->onSurface())
        m_workspace.keepOnEveryDesktop(m_overlayPanel->winId());
    m_overlayPanel->showWithoutActivating();
}

void WindowCoordinator::hideOverlay()
{
    if (m_overlayPanel)
        m_overlayPanel->hidePanel();
}

// Suggestion cards ------------------------------------------------------------------------------

void WindowCoordinator::dismissSuggestion()
{
    ++m_suggestionGeneration;
    m_suggestionPanel.reset();
}

bool WindowCoordinator::presentCard(std::unique_ptr<QWidget> card, std::chrono::milliseconds timeout)
{
    if (!card)
        return false;
    m_suggestionPanel.reset(new SuggestionPanel(
        std::move(card), m_panelSurfaces ? m_panelSurfaces->makeSurface(PanelSurface::Clicks::accepted) : nullptr));
    m_suggestionPanel->setCompositing(m_workspace.hasCompositor());
    m_suggestionPanel->positionAboveOverlay();
    if (!m_suggestionPanel->onSurface())
        m_workspace.keepOnEveryDesktop(m_suggestionPanel->winId());
    m_suggestionPanel->showWithoutActivating();
    if (!m_suggestionPanel->isVisible()) {
        m_suggestionPanel.reset();
        return false;
    }
    dismissSuggestionAfter(timeout, m_suggestionGeneration, m_lifetime.token());
    return true;
}

void WindowCoordinator::showCorrectionSuggestion(const CorrectionSuggestion &suggestion)
{
    dismissSuggestion();
    if (!m_correctionCardMaker) {
        DiagnosticsLog::trace(LogCategory::learn, QStringLiteral("Vorschlag „") + suggestion.corrected
                                                           + QStringLiteral("“ nicht gezeigt: keine Karte vorhanden."));
        return;
    }
    const LifetimeToken alive = m_lifetime.token();
    const QString corrected = suggestion.corrected;
    auto accept = [this, alive, corrected] {
        if (!alive)
            return;
        m_settings.addUserTerm(corrected);
        DiagnosticsLog::note(LogCategory::learn,
                             QStringLiteral("„") + corrected + QStringLiteral("“ ins Wörterbuch übernommen."));
        dismissSuggestion();
    };
    auto dismiss = [this, alive] {
        if (alive)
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
        DiagnosticsLog::trace(LogCategory::marrow, QStringLiteral("Hinweis fällig, aber keine Karte vorhanden."));
        return;
    }
    dismissSuggestion();
    const LifetimeToken alive = m_lifetime.token();
    auto open = [this, alive] {
        if (!alive)
            return;
        m_settings.recordMarrowLinkOpened();
        CannotOpenNotice::openLink(m_workspace, Brand::marrowURL());
        dismissSuggestion();
    };
    auto later = [this, alive] {
        if (!alive)
            return;
        m_settings.recordMarrowHintDismissal();
        dismissSuggestion();
    };
    // Counted as shown only once the user can see it.
    if (!presentCard(m_marrowHintCardMaker(std::move(open), std::move(later)), m_timeouts.marrowHintCard))
        return;
    m_settings.markMarrowHintShown(now);
    DiagnosticsLog::note(LogCategory::marrow, QStringLiteral("Hinweis auf die ") + Brand::marrowName
                                                       + QStringLiteral(" gezeigt."));
}

QCoro::Task<> WindowCoordinator::dismissSuggestionAfter(std::chrono::milliseconds delay, quint64 generation,
                                                        LifetimeToken alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(delay);
    // `this` only once we know the coordinator is still there.
    if (!alive || generation != m_suggestionGeneration)
        co_return;
    dismissSuggestion();
}

// Notice ----------------------------------------------------------------------------------------

void WindowCoordinator::showEnhancementFailureNotice(const QString &text)
{
    lastNotice = text;
    clearNoticeAfter(m_timeouts.noticeReset, ++m_noticeGeneration, m_lifetime.token());
}

void WindowCoordinator::clearNotice()
{
    ++m_noticeGeneration;
    lastNotice = std::nullopt;
}

QCoro::Task<> WindowCoordinator::clearNoticeAfter(std::chrono::milliseconds delay, quint64 generation,
                                                  LifetimeToken alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(delay);
    if (!alive || generation != m_noticeGeneration)
        co_return;
    lastNotice = std::nullopt;
}

#include "program/WindowMakers.h"

#include "shell/AboutView.h"
#include "shell/CorrectionSuggestionView.h"
#include "windows/MarrowHintView.h"
#include "windows/MarrowView.h"

// One row per window; a kind without a row is logged as not yet available when opened.
WindowMakers windowMakers()
{
    return {
        {WindowKind::about,
         [](WindowCoordinator &coordinator, const WindowRequest &) {
             return std::make_unique<AboutView>(coordinator.workspace());
         }},
        {WindowKind::marrow,
         [](WindowCoordinator &coordinator, const WindowRequest &) {
             auto view = std::make_unique<MarrowView>(coordinator.workspace());
             // The coordinator outlives every window it keeps.
             QObject::connect(view.get(), &MarrowView::closeRequested, view.get(),
                              [&coordinator] { coordinator.closeMarrow(); });
             return view;
         }},
    };
}

WindowCoordinator::CorrectionCardMaker correctionCardMaker()
{
    return [](const CorrectionSuggestion &suggestion, std::function<void()> onAccept, std::function<void()> onDismiss) {
        auto card = std::make_unique<CorrectionSuggestionView>(suggestion);
        QObject::connect(card.get(), &CorrectionSuggestionView::acceptRequested, card.get(), std::move(onAccept));
        QObject::connect(card.get(), &CorrectionSuggestionView::dismissRequested, card.get(), std::move(onDismiss));
        return std::unique_ptr<QWidget>(std::move(card));
    };
}

WindowCoordinator::MarrowHintCardMaker marrowHintCardMaker()
{
    return [](std::function<void()> onOpen, std::function<void()> onDismiss) {
        auto card = std::make_unique<MarrowHintView>();
        QObject::connect(card.get(), &MarrowHintView::openRequested, card.get(), std::move(onOpen));
        QObject::connect(card.get(), &MarrowHintView::dismissRequested, card.get(), std::move(onDismiss));
        return std::unique_ptr<QWidget>(std::move(card));
    };
}

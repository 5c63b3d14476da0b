#include "program/WindowMakers.h"

#include "app/SpeechModelDownload.h"
#include "legal/LegalCorpus.h"
#include "platform/core/Clock.h"
#include "platform/linux/audio/AudioEngineQt.h"
#include "platform/linux/evdev/HotkeyTriggerEvdev.h"
#include "program/LinuxServices.h"
#include "settings/SettingsView.h"
#include "windows/AboutView.h"
#include "shell/panels/CorrectionSuggestionView.h"
#include "shell/DictationControllerLink.h"
#include "shell/coordinator/LegalTextInsertion.h"
#include "shell/update/UpdateView.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "shell/style/MarrowFootnote.h"
#include "system/TextInserter.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"
#include "windows/LegalLookupModel.h"
#include "windows/LegalLookupView.h"
#include "windows/MarrowHintView.h"
#include "windows/MarrowView.h"
#include "windows/OnboardingModel.h"
#include "windows/OnboardingView.h"

// One row per window; a kind without a row is logged as not yet available when opened.
WindowMakers windowMakers(LinuxServices &services)
{
    // One model download for the program, made when a window first offers it, shared by the
    // settings and the set-up window and kept while the makers live, so it runs on when a window closes.
    auto download = std::make_shared<std::unique_ptr<SpeechModelDownload>>();
    const auto modelDownload = [&services, download](AppSettings &settings) -> SpeechModelDownload * {
        if (!*download)
            *download = std::make_unique<SpeechModelDownload>(services.modelDownloader(), services.speechModels(), settings);
        return download->get();
    };
    return {
        {WindowKind::settings,
         [&services, modelDownload](WindowCoordinator &windows, const WindowRequest &request) -> std::unique_ptr<QWidget> {
             return std::make_unique<SettingsView>(
                 SettingsServices{windows.settings(), windows.statistics(), windows.legalUpdates(),
                                  services.inputDevices(), []() -> std::unique_ptr<AudioEngine> { return std::make_unique<AudioEngineQt>(); },
                                  services.permissions(), services.languageModel(), services.workspace(),
                                  &services.speechModels(), modelDownload(windows.settings()),
                                  [&services] {
                                      return GeneralTabModel{services.desktopHotkeyReports(),
                                                             HotkeyTriggerEvdev::keyboardsReadable()};
                                  },
                                  [&services] { return services.desktopReport(); }},
                 request.settingsSection);
         }},
        {WindowKind::onboarding,
         [&services, modelDownload](WindowCoordinator &windows, const WindowRequest &) -> std::unique_ptr<QWidget> {
             auto model = std::make_unique<OnboardingModel>(windows.settings(), services.permissions(),
                                                            services.languageModel(), modelDownload(windows.settings()));
             model->hotkeyReports = services.hotkeyReports();
             model->readDesktopFrom([&services] { return services.desktopReport(); });
             auto view = std::make_unique<OnboardingView>(std::move(model), windows.settings(), services.workspace());
             QObject::connect(view.get(), &OnboardingView::finishRequested, view.get(),
                              [&windows] { windows.finishOnboarding(); });
             return view;
         }},
        {WindowKind::legalLookup,
         [&services](WindowCoordinator &windows, const WindowRequest &) -> std::unique_ptr<QWidget> {
             WindowCoordinator *coordinator = &windows;
             // The click on the button brought this window forward: the insertion goes back to the
             // application the user works in first.
             auto returning = std::make_shared<LegalTextInsertion>(
                 services.workspace(),
                 [coordinator](const QString &text) {
                     DictationControllerLink *controller = coordinator->controller();
                     if (controller)
                         controller->insertLegalText(text);
                     return controller != nullptr;
                 },
                 [&services](const QString &text) { services.inserter().placeInPasteboard(text); },
                 services.notifier());
             LegalLookupModel::Insertion insertion{
                 [coordinator] { return coordinator->controller() != nullptr; },
                 [returning](const QString &text) { returning->insert(text); }};
             return std::make_unique<LegalLookupView>(
                 std::make_unique<LegalLookupModel>(LegalCorpus::shared(), services.pasteboard(), Clock::system(),
                                                    std::move(insertion)),
                 new MarrowFootnote(services.workspace()));
         }},
        {WindowKind::history,
         [&services](WindowCoordinator &windows, const WindowRequest &) -> std::unique_ptr<QWidget> {
             return std::make_unique<HistoryView>(
                 std::make_unique<HistoryModel>(windows.controller()->history(), services.pasteboard(),
                                                services.recordingPlayer(), Clock::system()),
                 new MarrowFootnote(services.workspace()));
         }},
        {WindowKind::about,
         [](WindowCoordinator &coordinator, const WindowRequest &) -> std::unique_ptr<QWidget> {
             return std::make_unique<AboutView>(coordinator.workspace());
         }},
        {WindowKind::update,
         [](WindowCoordinator &coordinator, const WindowRequest &) -> std::unique_ptr<QWidget> {
             UpdateController *updates = coordinator.updates();
             if (!updates)
                 return nullptr;
             return std::make_unique<UpdateView>(*updates);
         }},
        {WindowKind::marrow,
         [](WindowCoordinator &coordinator, const WindowRequest &) -> std::unique_ptr<QWidget> {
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

#pragma once

#include "base/SettingEnums.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Published.h"
#include "platform/services/DesktopReport.h"
#include "platform/services/HotkeyTrigger.h"
#include "system/PermissionState.h"
#include "system/PermissionsManager.h"

#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class LanguageModel;
class SpeechModelDownload;

// The decisions of the set-up window: the three permission steps with their states and buttons,
// the clean-up choice, the hotkey hint and the footer. Main thread only.
class OnboardingModel {
public:
    // How often the window reads the three states again while it is shown.
    static constexpr std::chrono::milliseconds refreshInterval{1000};

    struct Step {
        int number = 0;
        QString title;
        QString detail;
        PermissionState state = PermissionState::notDetermined;
        // Empty while granted: a granted step shows no button.
        QString buttonTitle;
    };

    // Everything given must outlive the model. Without a download the speech step offers none.
    OnboardingModel(AppSettings &settings, PermissionsManager &permissions, LanguageModel &languageModel,
                    SpeechModelDownload *download = nullptr);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel &) = delete;
    OnboardingModel &operator=(const OnboardingModel &) = delete;

    ChangeSignal changed;
    Published<PermissionState> microphone;
    Published<PermissionState> speech;
    Published<PermissionState> accessibility;
    // What to do by hand when the desktop has no settings program for a pane; none otherwise.
    Published<std::optional<QString>> hint{std::nullopt, &changed};
    // What the desktop reports of the hotkey; the program sets it where the desktop binds the key.
    Published<HotkeyTrigger::Reports> hotkeyReports{HotkeyTrigger::Reports::pressAndRelease, &changed};
    // What this desktop serves of each need; empty until a source is given.
    Published<DesktopReport> desktop{DesktopReport{}, &changed};

    static QString subtitle();
    static QString privacyHeading();
    static QString privacyText();
    static QString privacyNotice();
    // Names the two connections the program makes, neither carrying dictated text.
    static QString networkSentence();
    static QString permissionHeading();
    static QString cleanupHeading();

    std::array<Step, 3> steps() const;
    // The step's button: asks when never asked, else opens what helps (or sets the hint); the
    // speech step of a language without a recognizer offers the model download.
    void pressStep(int number);
    SpeechModelDownload *download() const { return m_download; }
    // Whether the speech step shows the download: while no recognizer serves the language, and
    // while a download runs or has just ended.
    bool showsDownload() const;
    // Reads the three states again (the window's ticker), and the desktop's needs once a source is given.
    void refresh();
    // Where the desktop's needs are read, at once and at every refresh (a hotkey route can change).
    void readDesktopFrom(std::function<DesktopReport()> source);
    bool allGranted() const;

    QList<CleanupMode> cleanupModes() const;
    CleanupMode cleanupMode() const;
    void chooseCleanupMode(CleanupMode mode);
    QString cleanupSummary() const;
    QString effectiveCleanup() const;
    // Asks the model server again when the mode is local; `changed` hears when it has answered.
    void lookForModel();
    Subscription subscribeModelAnswers(std::function<void()> changed);

    // "AltGr" style: the hotkey as the user reads it.
    QString hotkeyName() const;
    // The hint under the steps: hold, speak, release; or, where the desktop reports presses only,
    // press to start and again to end, and why. Rich text.
    QString hotkeyHint() const;
    // The needs this desktop does not serve or serves only in part, each with what is missing, in
    // one short block; empty when all are served in full. Reading fields is left to the
    // Accessibility step, which offers it, and the hotkey's limit to the hotkey hint.
    QString desktopGaps() const;

    // "Noch nicht alle Freigaben erteilt" until all are granted; then empty.
    QString footerWarning() const;
    QString finishTitle() const;

private:
    void open(PermissionsManager::SettingsPane pane);

    AppSettings &m_settings;
    PermissionsManager &m_permissions;
    LanguageModel &m_languageModel;
    SpeechModelDownload *m_download;
    std::function<DesktopReport()> m_desktopSource;
    std::vector<Subscription> m_subscriptions;
    Lifetime m_lifetime;
};

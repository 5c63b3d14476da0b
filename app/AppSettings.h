#pragma once

#include "base/SettingEnums.h"
#include "legal/LawCheckSettings.h"
#include "platform/core/Published.h"
#include "system/HotkeyConfig.h"
#include "text/AppProfile.h"
#include "text/EnhancementCoordinator.h"
#include "text/TextBlock.h"
#include "text/WritingStyle.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Notifier;
class SettingsDomain;

// The program's one store of user settings, on the main thread only.
//
// Every setting is a Published<T>: read it with `settings.hotkey()`, assign it with
// `settings.hotkey = value` (or `.set(value)`), follow it with `settings.hotkey.subscribe(...)`.
// `changed` fires before any property takes a new value. The values are read once from
// the settings domain at construction; assigning one of the settings (hotkey … updateLawsAutomatically)
// writes it to its key at once, also when the value is unchanged. The bookkeeping values
// (lawsLastChecked … marrowLinkOpened) reach the domain only through the record/mark operations.
class AppSettings final : public LawCheckSettings {
public:
    // The recording time after which the controller marks a dictation as long.
    static constexpr double longDictationWarning = 300.0;

    // Opens and owns the standard domain (the INI file named by Brand::bundleIdentifier).
    AppSettings();
    // Reads and writes the given domain, which must outlive the store.
    explicit AppSettings(SettingsDomain &defaults);
    ~AppSettings() override;
    AppSettings(const AppSettings &) = delete;
    AppSettings &operator=(const AppSettings &) = delete;

    // The program's own settings domain, as the store, the statistics and the migration use it.
    static std::unique_ptr<SettingsDomain> openStandardDomain();

    // Tells the user, once each, of a settings file that was found cut off and of settings that
    // cannot be saved (also of a failure before this call); logs both. The notifier must outlive
    // the store.
    void tellStorageProblems(Notifier &notifier);

private:
    AppSettings(std::unique_ptr<SettingsDomain> owned, SettingsDomain *borrowed);

    // Declared first: the properties below are read from it, the change signal before them.
    std::unique_ptr<SettingsDomain> m_ownedDefaults;
    SettingsDomain &m_defaults;

public:
    ChangeSignal changed;

    Published<HotkeyConfig> hotkey;                 // "hotkeyConfig"
    // Holding the hotkey through the keyboards' event devices where the desktop reports no
    // release; off until the user chooses it, since it reads every key.
    Published<bool> hotkeyReadsInputDevices;
    Published<DictationLanguage> language;          // "dictationLanguage"
    Published<WritingStyle> writingStyle;
    Published<bool> contextAwareStyle;
    Published<QList<AppProfile>> appProfiles;
    Published<TranscriptionEngine> engine;          // "transcriptionEngine"
    Published<bool> onDeviceRecognitionOnly;
    Published<bool> playStartSound;
    Published<bool> playStopSound;
    Published<std::optional<QString>> inputDeviceUID; // no value: the system's default input
    Published<bool> showLevelMeter;
    Published<qint64> maxDictationMinutes;          // below 1: no limit
    Published<bool> hasCompletedOnboarding;
    Published<CleanupMode> cleanupMode;
    Published<bool> hasChosenCleanupMode;           // "cleanupModeChosen"
    Published<QStringList> userDictionary;
    Published<qint64> contextualLimit;
    Published<bool> legalVocabularyEnabled;
    Published<bool> dictationCommandsEnabled;
    Published<QList<TextBlock>> textBlocks;
    Published<bool> historyEnabled;
    Published<qint64> historyRetentionDays;
    Published<bool> historyKeepAudio;
    Published<bool> learnFromCorrections;
    Published<bool> checkForUpdatesAtLaunch;
    Published<bool> updateLawsAutomatically;

    // Bookkeeping: assigning these directly only notifies; the operations below store them.
    Published<std::optional<QDateTime>> lawsLastChecked;
    Published<std::optional<QDateTime>> installedAt;
    Published<std::optional<QDateTime>> marrowHintLastShown;
    Published<qint64> marrowHintDismissals;
    Published<bool> marrowLinkOpened;

    // The user's recognition dictionary holds at most this many terms: a million imported names
    // took seconds and hundreds of megabytes at every change, while a dictation takes at most
    // the first 1000 (the largest hint limit).
    static constexpr qsizetype maximumUserTerms = 5000;
    struct AddedTerms {
        int added = 0;
        // New terms not taken because the dictionary is full.
        int refused = 0;
    };
    // Adding trims, ignores a term already present in any letter case, takes none beyond
    // maximumUserTerms, and keeps the list sorted; removing matches exactly and never re-sorts.
    AddedTerms addUserTerm(const QString &term);
    // As many adds in a row, in one change of the list (one sort, one write).
    AddedTerms addUserTerms(const QStringList &terms);
    void removeUserTerm(const QString &term);
    void removeUserTerms(const QSet<qsizetype> &positions);

    void recordLaunch(const QDateTime &now = QDateTime::currentDateTime());
    void recordLawCheck(const QDateTime &now = QDateTime::currentDateTime()) override;
    bool automaticLawUpdates() const override { return updateLawsAutomatically(); }
    std::optional<QDateTime> lastLawCheck() const override { return lawsLastChecked(); }

    // What the clean-up reads, copied now.
    EnhancementCoordinator::Settings enhancementSettings() const { return {cleanupMode(), writingStyle(), language()}; }

    // The sibling-product hint.
    bool marrowHintIsDue(const QDateTime &now = QDateTime::currentDateTime()) const;
    void markMarrowHintShown(const QDateTime &now = QDateTime::currentDateTime());
    void recordMarrowHintDismissal();
    void recordMarrowLinkOpened();

private:
    void installWriteBack();

    std::vector<Subscription> m_writeBack;
    Subscription m_writeFailureWatch;
};

#include "app/Migration.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/SettingsDomain.h"

namespace {

const QString kMarker = QStringLiteral("migratedFromPellwick");
const QString kCategory = LogCategory::migration;

} // namespace

namespace Migration {

const QStringList &copiedKeys()
{
    static const QStringList keys{
        QStringLiteral("hotkeyConfig"),
        QStringLiteral("dictationLanguage"),
        QStringLiteral("formality"),
        QStringLiteral("transcriptionEngine"),
        QStringLiteral("onDeviceRecognitionOnly"),
        QStringLiteral("playFeedbackSounds"),
        QStringLiteral("playStartSound"),
        QStringLiteral("playStopSound"),
        QStringLiteral("inputDeviceUID"),
        QStringLiteral("showLevelMeter"),
        QStringLiteral("maxDictationMinutes"),
        QStringLiteral("hasCompletedOnboarding"),
        QStringLiteral("cleanupMode"),
        QStringLiteral("cleanupModeChosen"),
        QStringLiteral("userDictionary"),
        QStringLiteral("contextualLimit"),
        QStringLiteral("legalVocabularyEnabled"),
        QStringLiteral("dictationCommandsEnabled"),
        QStringLiteral("writingStyle"),
        QStringLiteral("contextAwareStyle"),
        QStringLiteral("appProfiles"),
        QStringLiteral("textBlocks"),
        QStringLiteral("historyEnabled"),
        QStringLiteral("historyRetentionDays"),
        QStringLiteral("historyKeepAudio"),
        QStringLiteral("learnFromCorrections"),
        QStringLiteral("installedAt"),
        QStringLiteral("marrowHintLastShown"),
        QStringLiteral("marrowHintDismissals"),
        QStringLiteral("marrowLinkOpened"),
        QStringLiteral("checkForUpdatesAtLaunch"),
        QStringLiteral("updateLawsAutomatically"),
    };
    return keys;
}

bool runIfNeeded(SettingsDomain &defaults, const QString &legacyDomain)
{
    if (defaults.boolOrFalse(kMarker))
        return false;
    const std::unique_ptr<SettingsDomain> legacy = SettingsDomain::openIni(legacyDomain);
    return runIfNeeded(defaults, legacy.get(), legacyDomain);
}

bool runIfNeeded(SettingsDomain &defaults, const SettingsDomain *legacy, const QString &legacyDomain)
{
    if (defaults.boolOrFalse(kMarker))
        return false;
    int copied = 0;
    if (legacy) {
        for (const QString &key : copiedKeys()) {
            if (!legacy->contains(key) || defaults.contains(key))
                continue;
            const QVariant value = legacy->value(key);
            if (!value.isValid())
                continue;
            defaults.set(key, value);
            ++copied;
        }
    }
    defaults.setBool(kMarker, true);
    // The marker must survive a crash right after start, or the next launch would copy again.
    defaults.sync();
    if (copied == 0) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Nichts zu übernehmen – Neuinstallation."));
        return false;
    }
    DiagnosticsLog::note(kCategory, QStringLiteral("Übernommen aus ") + legacyDomain + QStringLiteral(": ")
                                        + QString::number(copied) + QStringLiteral(" Einstellungen."));
    return true;
}

} // namespace Migration

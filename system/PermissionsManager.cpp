#include "system/PermissionsManager.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Folders.h"
#include "platform/core/MainThread.h"
#include "platform/services/Accessibility.h"
#include "platform/services/Workspace.h"

#include <limits>

PermissionsManager::PermissionsManager(Permissions &permissions, Accessibility &accessibility, const Workspace &workspace)
    : m_permissions(permissions), m_accessibility(accessibility), m_workspace(workspace)
{
}

PermissionState PermissionsManager::stateFor(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::authorized:
        return PermissionState::granted;
    case AuthorizationStatus::notDetermined:
        return PermissionState::notDetermined;
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
        break;
    }
    // Restricted, refused and any value the platform may add later.
    return PermissionState::denied;
}

PermissionState PermissionsManager::microphoneState() const
{
    return stateFor(m_permissions.microphoneAuthorization());
}

void PermissionsManager::requestMicrophone(std::function<void(bool granted)> completion)
{
    // Callers touch their views in the completion: it must run on the main thread, and never
    // inside their own call, whatever thread the platform answers on.
    m_permissions.requestMicrophoneAccess([completion = std::move(completion)](bool granted) {
        MainThread::post([completion, granted] { completion(granted); });
    });
}

PermissionState PermissionsManager::speechState() const
{
    return stateFor(m_permissions.speechAuthorization());
}

QString PermissionsManager::speechAdvice() const
{
    return m_permissions.speechAdvice();
}

void PermissionsManager::requestSpeech(std::function<void(bool granted)> completion)
{
    m_permissions.requestSpeechAuthorization([completion = std::move(completion)](AuthorizationStatus status) {
        const bool granted = status == AuthorizationStatus::authorized;
        MainThread::post([completion, granted] { completion(granted); });
    });
}

bool PermissionsManager::isAccessibilityTrusted() const
{
    return m_accessibility.isProcessTrusted();
}

PermissionState PermissionsManager::accessibilityState() const
{
    return isAccessibilityTrusted() ? PermissionState::granted : PermissionState::denied;
}

bool PermissionsManager::requestAccessibility()
{
    return m_accessibility.requestTrust();
}

bool PermissionsManager::openSystemSettings(SettingsPane pane)
{
    SettingsPage page = SettingsPage::accessibility;
    switch (pane) {
    case SettingsPane::microphone:
        page = SettingsPage::microphone;
        break;
    case SettingsPane::speech:
        page = SettingsPage::speech;
        break;
    case SettingsPane::accessibility:
        page = SettingsPage::accessibility;
        break;
    }
    if (m_permissions.openSettings(page))
        return true;
    DiagnosticsLog::note(LogCategory::permissions,
                         QStringLiteral("Keine Systemeinstellungen für ") + paneName(pane) + QStringLiteral(" gefunden"));
    return false;
}

QString PermissionsManager::paneName(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::microphone:
        return QStringLiteral("das Mikrofon");
    case SettingsPane::speech:
        return QStringLiteral("die Spracherkennung");
    case SettingsPane::accessibility:
        return QStringLiteral("die Bedienungshilfen");
    }
    return {};
}

QString PermissionsManager::settingsHint(SettingsPane pane, TranscriptionEngine engine)
{
    switch (pane) {
    case SettingsPane::microphone:
        return QStringLiteral("Schließen Sie ein Mikrofon an und wählen Sie es in den Toneinstellungen Ihrer "
                              "Arbeitsumgebung als Eingabegerät.");
    case SettingsPane::speech:
        // The folders the two engines read (the whisper one as the whisper backend names it).
        if (engine == TranscriptionEngine::speechAnalyzer)
            return QStringLiteral("Für die Spracherkennung mit Whisper braucht es ein Whisper-Modell (eine Datei "
                                  "ggml-….bin) im Ordner „")
                   + Folders::programFolder() + QStringLiteral("/models/whisper“.");
        return QStringLiteral("Für die Spracherkennung braucht es ein Sprachmodell der Diktatsprache im Ordner „")
               + Folders::programFolder() + QStringLiteral("/models/“ (zum Beispiel „de-DE“).");
    case SettingsPane::accessibility:
        return QStringLiteral("Schalten Sie in den Einstellungen Ihrer Arbeitsumgebung unter „Barrierefreiheit“ die "
                              "Bedienungshilfen ein und melden Sie sich neu an.");
    }
    return {};
}

bool PermissionsManager::detectsSecureInput() const
{
    return m_permissions.detectsSecureInput();
}

bool PermissionsManager::isSecureInputEnabled() const
{
    return m_permissions.isSecureInputEnabled();
}

std::optional<SecureInputOwner> PermissionsManager::secureInputOwner() const
{
    const std::optional<qint64> reported = m_permissions.secureInputProcess();
    if (!reported || *reported < 1 || *reported > std::numeric_limits<qint32>::max())
        return std::nullopt;
    const auto pid = qint32(*reported);
    const std::optional<RunningApplication> app = m_workspace.runningApplication(pid);
    if (app && app->localizedName)
        return SecureInputOwner{pid, *app->localizedName};
    return SecureInputOwner{pid, QStringLiteral("PID %1").arg(pid)};
}

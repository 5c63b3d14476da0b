#pragma once

#include "base/SettingEnums.h"
#include "platform/core/EnumTable.h"
#include "platform/services/Permissions.h"
#include "system/PermissionState.h"

#include <QString>

#include <functional>
#include <optional>

class Accessibility;
class Workspace;

// The application holding secure keyboard input.
struct SecureInputOwner {
    qint32 pid = 0;
    QString name;
    bool operator==(const SecureInputOwner &) const = default;
};

// The one place that asks for the three permissions (microphone, speech recognition,
// accessibility), requests them, opens their settings page and tells about secure input.
// Holds no state of its own: every answer comes fresh from the services.
class PermissionsManager {
public:
    // The settings page of one permission; the raw value is its anchor.
    enum class SettingsPane { microphone, speech, accessibility };

    PermissionsManager(Permissions &permissions, Accessibility &accessibility, const Workspace &workspace);

    PermissionState microphoneState() const;
    // The answer is always delivered later on the main thread, never inside this call.
    void requestMicrophone(std::function<void(bool granted)> completion);
    PermissionState speechState() const;
    // What to install when speech cannot be recognized; empty otherwise.
    QString speechAdvice() const;
    void requestSpeech(std::function<void(bool granted)> completion);

    bool isAccessibilityTrusted() const;
    // granted or denied; the platform knows no "not yet asked" here.
    PermissionState accessibilityState() const;
    // Asks the platform's way when not trusted; returns the trust now.
    bool requestAccessibility();

    // Opens the desktop's settings for the pane; false (and logged) when the desktop has none.
    bool openSystemSettings(SettingsPane pane);
    // What the user can do by hand where the desktop has no settings program for the pane; for
    // speech, where the chosen engine looks for its model.
    static QString settingsHint(SettingsPane pane, TranscriptionEngine engine = TranscriptionEngine::pocketSphinx);
    // "die Spracherkennung", for the log: the raw values are anchors of the design's settings pages.
    static QString paneName(SettingsPane pane);

    // Whether the desktop shows that another program holds the keyboard (X11); where it does not
    // (Wayland), there is no such check and the two below say nothing.
    bool detectsSecureInput() const;
    bool isSecureInputEnabled() const;
    std::optional<SecureInputOwner> secureInputOwner() const;

    static PermissionState stateFor(AuthorizationStatus status);

private:
    Permissions &m_permissions;
    Accessibility &m_accessibility;
    const Workspace &m_workspace;
};

template <>
struct RawValueTable<PermissionsManager::SettingsPane> {
    static constexpr std::array<std::pair<PermissionsManager::SettingsPane, const char *>, 3> entries{{
        {PermissionsManager::SettingsPane::microphone, "Privacy_Microphone"},
        {PermissionsManager::SettingsPane::speech, "Privacy_SpeechRecognition"},
        {PermissionsManager::SettingsPane::accessibility, "Privacy_Accessibility"},
    }};
};

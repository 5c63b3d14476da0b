#pragma once

#include "platform/services/Permissions.h"

#include <QStringList>

#include <functional>
#include <vector>

// The in-memory permissions tests drive. Requests are answered as the test says: at once on the
// calling thread, or later by answerPending() (to show the callers never rely on either).
// Records "requestMicrophone", "requestSpeech", "openSettings(accessibility)".
class FakePermissions : public Permissions {
public:
    AuthorizationStatus microphone = AuthorizationStatus::notDetermined;
    AuthorizationStatus speech = AuthorizationStatus::notDetermined;
    bool microphoneRequestGrants = true;
    AuthorizationStatus speechRequestResult = AuthorizationStatus::authorized;
    bool answerAtOnce = true;
    bool secureInputDetected = true;
    bool secureInput = false;
    std::optional<qint64> secureInputPid;
    bool settingsAvailable = true;
    QString advice;

    AuthorizationStatus microphoneAuthorization() const override { return microphone; }
    void requestMicrophoneAccess(std::function<void(bool granted)> answer) override;
    AuthorizationStatus speechAuthorization() const override { return speech; }
    void requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer) override;
    bool detectsSecureInput() const override { return secureInputDetected; }
    bool isSecureInputEnabled() const override { return secureInput; }
    std::optional<qint64> secureInputProcess() const override { return secureInputPid; }
    bool openSettings(SettingsPage page) override;
    QString speechAdvice() const override { return advice; }

    // Delivers the answers held back while answerAtOnce was false.
    void answerPending();

    const QStringList &transcript() const { return m_transcript; }

private:
    QStringList m_transcript;
    std::vector<std::function<void()>> m_pending;
};

#include "platform/fakes/FakePermissions.h"

void FakePermissions::requestMicrophoneAccess(std::function<void(bool granted)> answer)
{
    m_transcript << QStringLiteral("requestMicrophone");
    const bool granted = microphoneRequestGrants;
    if (granted)
        microphone = AuthorizationStatus::authorized;
    else if (microphone == AuthorizationStatus::notDetermined)
        microphone = AuthorizationStatus::denied;
    auto deliver = [answer = std::move(answer), granted] { answer(granted); };
    if (answerAtOnce)
        deliver();
    else
        m_pending.push_back(std::move(deliver));
}

void FakePermissions::requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer)
{
    m_transcript << QStringLiteral("requestSpeech");
    speech = speechRequestResult;
    auto deliver = [answer = std::move(answer), result = speechRequestResult] { answer(result); };
    if (answerAtOnce)
        deliver();
    else
        m_pending.push_back(std::move(deliver));
}

bool FakePermissions::openSettings(SettingsPage page)
{
    static const char *const names[] = {"microphone", "speech", "accessibility"};
    m_transcript << QStringLiteral("openSettings(%1)").arg(QLatin1String(names[int(page)]));
    return settingsAvailable;
}

void FakePermissions::answerPending()
{
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &deliver : pending)
        deliver();
}

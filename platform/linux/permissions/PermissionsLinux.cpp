#include "platform/linux/permissions/PermissionsLinux.h"

#include "platform/services/KeyPoster.h"
#include "platform/services/SpeechRecognizer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>

PermissionsLinux::PermissionsLinux(const SpeechRecognizerService &recognizer, QStringList programPath,
                                   std::function<QString()> dictationLocale, KeyPoster *keyPoster)
    : m_recognizer(recognizer), m_programPath(std::move(programPath)), m_dictationLocale(std::move(dictationLocale)),
      m_keyPoster(keyPoster)
{
}

bool PermissionsLinux::detectsSecureInput() const
{
    return m_keyPoster && m_keyPoster->detectsKeyboardHeldElsewhere();
}

bool PermissionsLinux::isSecureInputEnabled() const
{
    return detectsSecureInput() && m_keyPoster->keyboardHeldElsewhere();
}

AuthorizationStatus PermissionsLinux::microphoneAuthorization() const
{
    // Linux has no microphone permission. A missing device is no refusal: the recorder reports it
    // ("Kein Mikrofon gefunden."), where the user learns what is really wrong.
    return AuthorizationStatus::authorized;
}

void PermissionsLinux::requestMicrophoneAccess(std::function<void(bool granted)> answer)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        answer(true);
        return;
    }
    QAudioFormat format = device.preferredFormat();
    QAudioSource source(device, format);
    source.start();
    const bool opened = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    answer(opened);
}

AuthorizationStatus PermissionsLinux::speechAuthorization() const
{
    const bool recognizable = m_dictationLocale ? m_recognizer.hasRecognizer(m_dictationLocale()) : m_recognizer.hasAnyRecognizer();
    return recognizable ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
}

QString PermissionsLinux::speechAdvice() const
{
    if (!m_dictationLocale || speechAuthorization() == AuthorizationStatus::authorized)
        return {};
    // The dictation's refusal in the same words (the classic engine's "unavailable" error).
    const QString id = m_dictationLocale();
    const QString advice = m_recognizer.installAdvice(id);
    return QStringLiteral("Spracherkennung nicht verfügbar: Für ") + id + QStringLiteral(" ist kein Erkenner installiert.")
           + (advice.isEmpty() ? QString() : QLatin1Char(' ') + advice);
}

void PermissionsLinux::requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer)
{
    answer(speechAuthorization());
}

QList<PermissionsLinux::SettingsCommand> PermissionsLinux::settingsCommands(SettingsPage page)
{
    const auto cmd = [](const char *program, QStringList arguments) {
        return SettingsCommand{QString::fromLatin1(program), std::move(arguments)};
    };
    switch (page) {
    case SettingsPage::microphone:
        return {cmd("gnome-control-center", {QStringLiteral("sound")}),
                cmd("systemsettings", {QStringLiteral("kcm_pulseaudio")}),
                cmd("pavucontrol", {QStringLiteral("--tab=4")}),
                cmd("xfce4-settings-manager", {})};
    case SettingsPage::speech:
        // No desktop grants speech recognition here: a model does, which its own view offers.
        return {};
    case SettingsPage::accessibility:
        return {cmd("gnome-control-center", {QStringLiteral("universal-access")}),
                cmd("systemsettings", {QStringLiteral("kcm_access")}),
                cmd("xfce4-accessibility-settings", {})};
    }
    return {};
}

std::optional<PermissionsLinux::SettingsCommand> PermissionsLinux::installedSettingsCommand(SettingsPage page) const
{
    for (const SettingsCommand &command : settingsCommands(page)) {
        const QString program = QStandardPaths::findExecutable(command.program, m_programPath);
        if (!program.isEmpty())
            return SettingsCommand{program, command.arguments};
    }
    return std::nullopt;
}

bool PermissionsLinux::openSettings(SettingsPage page)
{
    const auto command = installedSettingsCommand(page);
    return command && QProcess::startDetached(command->program, command->arguments);
}

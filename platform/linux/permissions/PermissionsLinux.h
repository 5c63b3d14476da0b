#pragma once

#include "platform/services/Permissions.h"

#include <QString>
#include <QStringList>

#include <functional>

class KeyPoster;
class SpeechRecognizerService;

// Permissions on a Linux desktop. Nothing here asks the user: speech recognition is granted when
// the recognizer can recognize the dictation's language (any language when none is given); the
// microphone is never refused (asking tries to open
// the default input, and a missing device is the recorder's error, not a refusal). The search path for settings programs can be given, for tests; by default $PATH.
class PermissionsLinux : public Permissions {
public:
    // dictationLocale gives the locale identifier of the dictation language ("de-DE"), read on
    // each question, so a change of the language setting counts at once.
    // keyPoster: where another program holding the keyboard shows (X11's test grab), that stands
    // for secure input; none, or one that cannot tell (Wayland): no such check.
    explicit PermissionsLinux(const SpeechRecognizerService &recognizer, QStringList programPath = {},
                              std::function<QString()> dictationLocale = {}, KeyPoster *keyPoster = nullptr);

    AuthorizationStatus microphoneAuthorization() const override;
    void requestMicrophoneAccess(std::function<void(bool granted)> answer) override;
    AuthorizationStatus speechAuthorization() const override;
    void requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer) override;
    QString speechAdvice() const override;

    bool detectsSecureInput() const override;
    bool isSecureInputEnabled() const override;
    std::optional<qint64> secureInputProcess() const override { return std::nullopt; }

    bool openSettings(SettingsPage page) override;

    // A program and its arguments that opens one settings page.
    struct SettingsCommand {
        QString program;
        QStringList arguments;
    };
    // The known settings programs for a page, most specific first (GNOME, KDE, mixers).
    static QList<SettingsCommand> settingsCommands(SettingsPage page);
    // The first of them that is installed.
    std::optional<SettingsCommand> installedSettingsCommand(SettingsPage page) const;

private:
    const SpeechRecognizerService &m_recognizer;
    QStringList m_programPath;
    std::function<QString()> m_dictationLocale;
    KeyPoster *m_keyPoster = nullptr;
};

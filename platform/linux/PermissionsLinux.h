#pragma once

#include "platform/services/Permissions.h"

#include <QString>
#include <QStringList>

// Permissions on a Linux desktop. The model folder and the search path for settings programs can
// be given, for tests; by default Debian's PocketSphinx models and $PATH.
class PermissionsLinux : public Permissions {
public:
    explicit PermissionsLinux(QString modelFolder = QStringLiteral("/usr/share/pocketsphinx/model"),
                              QStringList programPath = {});

    AuthorizationStatus microphoneAuthorization() const override;
    void requestMicrophoneAccess(std::function<void(bool granted)> answer) override;
    AuthorizationStatus speechAuthorization() const override;
    void requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer) override;

    bool isSecureInputEnabled() const override { return false; }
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

    // True when the folder holds a model for at least one language: a subfolder with an acoustic
    // model (a folder with "mdef") and a pronunciation dictionary ("*.dict").
    static bool hasRecognizerModel(const QString &modelFolder);

private:
    QString m_modelFolder;
    QStringList m_programPath;
};

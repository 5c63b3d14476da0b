#include "settings/PermissionsTabModel.h"

QList<PermissionsTabModel::Row> PermissionsTabModel::rows(PermissionState microphone, PermissionState speech,
                                                          PermissionState accessibility)
{
    using Pane = PermissionsManager::SettingsPane;
    return {
        {QStringLiteral("Mikrofon"), QStringLiteral("Aufnahme Ihrer Stimme."), microphone, Pane::microphone},
        {QStringLiteral("Spracherkennung"), QStringLiteral("Wandelt die Aufnahme in Text um."), speech, Pane::speech},
        {QStringLiteral("Bedienungshilfen"), QStringLiteral("Erkennt das Eingabefeld und prüft das Einfügen per Strg+V."),
         accessibility, Pane::accessibility},
    };
}

std::optional<QString> PermissionsTabModel::hintAfterOpening(bool opened, PermissionsManager::SettingsPane pane,
                                                              TranscriptionEngine engine)
{
    if (opened)
        return std::nullopt;
    return PermissionsManager::settingsHint(pane, engine);
}

QList<PermissionsTabModel::Row> PermissionsTabModel::rows(const PermissionsManager &permissions)
{
    return rows(permissions, SpeechDownload{});
}

QList<PermissionsTabModel::Row> PermissionsTabModel::rows(const PermissionsManager &permissions, SpeechDownload download)
{
    const PermissionState microphone = permissions.microphoneState();
    const PermissionState speech = permissions.speechState();
    const PermissionState accessibility = permissions.accessibilityState();
    QList<Row> made = rows(microphone, speech, accessibility);
    // Without a recognizer for the dictation language the row says what to install.
    const QString advice = isGranted(speech) ? QString() : permissions.speechAdvice();
    if (!advice.isEmpty())
        made[1].detail = advice;
    // No desktop grants speech: a model does, which the download fetches.
    if (download.offered)
        made[1].button = download.busy ? QString() : downloadTitle;
    return made;
}

QString PermissionsTabModel::desktopHeading(const DesktopReport &report)
{
    return QStringLiteral("Dieser Desktop: ") + report.desktop;
}

QList<PermissionsTabModel::NeedRow> PermissionsTabModel::needRows(const DesktopReport &report)
{
    QList<NeedRow> made;
    for (const DesktopReport::Need &need : report.needs) {
        QString detail = need.isServed() ? need.route : need.missing;
        if (need.isServed() && !need.missing.isEmpty())
            detail += QStringLiteral(" – ") + need.missing;
        if (detail.isEmpty())
            detail = QStringLiteral("Auf diesem Desktop nicht verfügbar.");
        made.push_back({need.name, detail, need.isServed()});
    }
    return made;
}

#pragma once

#include "platform/services/SpeechModels.h"

#include <QMap>

// Test double: the models the test installs, by locale; every other locale has none.
class FakeSpeechModels final : public SpeechModels {
public:
    std::variant<InstalledSpeechModel, QString> modelFor(const QString &localeIdentifier) const override
    {
        if (models.contains(localeIdentifier))
            return models.value(localeIdentifier);
        return QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner %1.").arg(folder);
    }
    QString installFolder() const override { return folder; }
    QString installFolderForDisplay() const override { return folder; }

    QMap<QString, InstalledSpeechModel> models;
    QString folder = QStringLiteral("~/.local/share/Quillmar/models/whisper");
};

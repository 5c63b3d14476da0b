#pragma once

#include <QString>

#include <variant>

// The speech models installed on this machine, as the settings and the set-up window name them.
struct InstalledSpeechModel {
    QString fileName;
    qint64 byteSize = 0;
    // "base", "small", "large-v3-turbo": what the user compares with the download offer.
    QString sizeClass;
};

class SpeechModels {
public:
    virtual ~SpeechModels() = default;

    // The model that serves the locale's language ("de-DE"), or the German reason none does.
    virtual std::variant<InstalledSpeechModel, QString> modelFor(const QString &localeIdentifier) const = 0;
    // Where a downloaded model goes (the user's model folder).
    virtual QString installFolder() const = 0;
    // The same folder as the user reads it ("~/.local/share/…").
    virtual QString installFolderForDisplay() const = 0;
};

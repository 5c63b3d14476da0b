#pragma once

#include "platform/services/SpeechModels.h"

class WhisperModelCatalog;

// The installed whisper models as the settings name them: which file serves a language, read from
// the disk on each call (a model may be dropped into the folder or downloaded while the program runs).
class WhisperSpeechModels final : public SpeechModels {
public:
    // The catalog must outlive this.
    explicit WhisperSpeechModels(const WhisperModelCatalog &catalog) : m_catalog(catalog) {}

    std::variant<InstalledSpeechModel, QString> modelFor(const QString &localeIdentifier) const override;
    QString installFolder() const override;
    QString installFolderForDisplay() const override;

    // "base" for a model of base's dimensions; "large-v3-turbo" for a large encoder with the
    // turbo's four decoder layers; empty for dimensions of no published model.
    static QString sizeClass(int audioState, int audioLayers, int textLayers);

private:
    const WhisperModelCatalog &m_catalog;
};

#include "platform/linux/whisper/WhisperSpeechModels.h"

#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperModelFile.h"

#include <QFileInfo>

std::variant<InstalledSpeechModel, QString> WhisperSpeechModels::modelFor(const QString &localeIdentifier) const
{
    const auto model = m_catalog.modelFor(SpeechAnalyzerWhisper::languageCode(localeIdentifier));
    if (const QString *reason = std::get_if<QString>(&model))
        return *reason;
    const auto &file = std::get<WhisperModelFile>(model);
    return InstalledSpeechModel{QFileInfo(file.path).fileName(), file.byteSize,
                                sizeClass(file.audioState, file.audioLayers, file.textLayers)};
}

QString WhisperSpeechModels::installFolder() const
{
    return m_catalog.folders().value(0);
}

QString WhisperSpeechModels::installFolderForDisplay() const
{
    return m_catalog.userFolderForDisplay();
}

QString WhisperSpeechModels::sizeClass(int audioState, int audioLayers, int textLayers)
{
    // The published models' widths and encoder depths (whisper's model card).
    struct Size {
        int state;
        int layers;
        const char *name;
    };
    static constexpr Size sizes[] = {{384, 4, "tiny"}, {512, 6, "base"}, {768, 12, "small"}, {1024, 24, "medium"},
                                     {1280, 32, "large"}};
    for (const Size &size : sizes) {
        if (size.state == audioState && size.layers == audioLayers) {
            if (size.state == 1280 && textLayers == 4)
                return QStringLiteral("large-v3-turbo");
            return QString::fromLatin1(size.name);
        }
    }
    return {};
}

#include "settings/TranscriptionTabModel.h"

#include "app/SpeechModelDownload.h"
#include "platform/services/SpeechModels.h"

const QString TranscriptionTabModel::footer = QStringLiteral(
    "Die Erkennung läuft auf diesem Rechner und braucht kein Konto. Unter Linux wird Audio nie zur Erkennung "
    "verschickt – „Nur auf dem Gerät erkennen“ gilt hier ohnehin.");

const QString TranscriptionTabModel::modelHeadline = QStringLiteral("Whisper-Modell");

QString TranscriptionTabModel::caption(TranscriptionEngine engine)
{
    switch (engine) {
    case TranscriptionEngine::speechAnalyzer:
        return QStringLiteral("Whisper erkennt auf diesem Rechner, ohne Netz, und liefert die Live-Vorschau im Overlay. "
                              "Das Modell (eine Datei ggml-….bin) gehört in den Ordner "
                              "~/.local/share/Quillmar/models/whisper; ohne Modell für die Diktiersprache wird auf "
                              "PocketSphinx zurückgefallen.");
    case TranscriptionEngine::pocketSphinx:
        return QStringLiteral("Der klassische Erkenner. PocketSphinx erkennt immer auf diesem Rechner; Audio wird "
                              "nie verschickt.");
    }
    return {};
}

QStringList TranscriptionTabModel::modelLines(const SpeechModels &models)
{
    QStringList lines;
    for (const DictationLanguage language : {DictationLanguage::german, DictationLanguage::english}) {
        const auto model = models.modelFor(localeIdentifier(language));
        QString line = displayName(language) + QStringLiteral(": ");
        if (const auto *installed = std::get_if<InstalledSpeechModel>(&model)) {
            const QString size = SpeechModelDownload::sizeText(installed->byteSize);
            line += installed->sizeClass.isEmpty()
                        ? QStringLiteral("%1 (eigene Größe, %2)").arg(installed->fileName, size)
                        : QStringLiteral("%1 (%2, %3)").arg(installed->fileName, installed->sizeClass, size);
        } else {
            line += std::get<QString>(model) + QStringLiteral(" „Modell herunterladen…“ lädt ein passendes.");
        }
        lines << line;
    }
    return lines;
}

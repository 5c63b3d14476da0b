#include "settings/TranscriptionTabModel.h"

const QString TranscriptionTabModel::footer = QStringLiteral(
    "Die Erkennung läuft auf diesem Rechner und braucht kein Konto. Unter Linux wird Audio nie zur Erkennung "
    "verschickt – „Nur auf dem Gerät erkennen“ gilt hier ohnehin.");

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

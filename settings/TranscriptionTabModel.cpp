#include "settings/TranscriptionTabModel.h"

const QString TranscriptionTabModel::footer = QStringLiteral(
    "Die Erkennung läuft auf diesem Rechner und braucht kein Konto. Unter Linux wird Audio nie zur Erkennung "
    "verschickt – „Nur auf dem Gerät erkennen“ gilt hier ohnehin.");

QString TranscriptionTabModel::caption(TranscriptionEngine engine)
{
    switch (engine) {
    case TranscriptionEngine::speechAnalyzer:
        return QStringLiteral("Die neuere Erkennung mit Live-Vorschau im Overlay gibt es unter Linux nicht; beim "
                              "Diktieren wird automatisch auf PocketSphinx zurückgefallen.");
    case TranscriptionEngine::pocketSphinx:
        return QStringLiteral("Der klassische Erkenner. PocketSphinx erkennt immer auf diesem Rechner; Audio wird "
                              "nie verschickt.");
    }
    return {};
}

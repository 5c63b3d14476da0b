#include "speech/TranscriptionError.h"

QString TranscriptionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unavailable:
        return QStringLiteral("Spracherkennung nicht verfügbar: ") + m_message;
    case Kind::failed:
        return QStringLiteral("Transkription fehlgeschlagen: ") + m_message;
    case Kind::notAuthorized:
        return QStringLiteral("Keine Berechtigung für Spracherkennung.");
    }
    return {};
}

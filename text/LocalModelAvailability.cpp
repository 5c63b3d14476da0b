#include "text/LocalModelAvailability.h"

QString LocalModelAvailability::explanation() const
{
    switch (kind) {
    case Kind::available:
        return QStringLiteral("Das lokale Sprachmodell ist einsatzbereit.");
    case Kind::unsupportedOS:
        return QStringLiteral("Benötigt macOS 26 oder neuer.");
    case Kind::notEnabled:
        return reason;
    }
    return {};
}

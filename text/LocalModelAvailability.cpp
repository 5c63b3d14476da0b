#include "text/LocalModelAvailability.h"

QString LocalModelAvailability::explanation() const
{
    switch (kind) {
    case Kind::available:
        return QStringLiteral("Das lokale Sprachmodell ist einsatzbereit.");
    case Kind::notEnabled:
        return reason;
    }
    return {};
}

#include "platform/services/Accessibility.h"

QString describeAccessibilityError(int code)
{
    namespace E = AccessibilityError;
    const char *meaning = [code] {
        switch (code) {
        case E::success:
            return "kein Fehler";
        case E::failure:
            return "AT-SPI-Aufruf fehlgeschlagen";
        case E::invalidElement:
            return "Element nicht mehr vorhanden";
        case E::cannotComplete:
            return "AT-SPI antwortet nicht";
        case E::attributeUnsupported:
            return "Schnittstelle fehlt";
        case E::apiDisabled:
            return "AT-SPI ausgeschaltet";
        case E::noValue:
            return "kein Wert";
        }
        return "unbekannt";
    }();
    return QString::fromUtf8(meaning);
}

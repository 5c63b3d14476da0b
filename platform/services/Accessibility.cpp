#include "platform/services/Accessibility.h"

QString describe(AccessibilityError error)
{
    using E = AccessibilityError;
    switch (error) {
    case E::failed:
        return QStringLiteral("AT-SPI-Aufruf fehlgeschlagen");
    case E::elementGone:
        return QStringLiteral("Element nicht mehr vorhanden");
    case E::notResponding:
        return QStringLiteral("AT-SPI antwortet nicht");
    case E::unsupported:
        return QStringLiteral("Schnittstelle fehlt");
    case E::disabled:
        return QStringLiteral("AT-SPI ausgeschaltet");
    case E::noValue:
        return QStringLiteral("kein Wert");
    }
    return QStringLiteral("unbekannt");
}

int logNumber(AccessibilityError error)
{
    // The numbers of earlier logs, so that a log reads as it always did.
    using E = AccessibilityError;
    switch (error) {
    case E::failed:
        return -25200;
    case E::elementGone:
        return -25202;
    case E::notResponding:
        return -25204;
    case E::unsupported:
        return -25205;
    case E::disabled:
        return -25211;
    case E::noValue:
        return -25212;
    }
    return -25200;
}

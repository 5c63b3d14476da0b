#include "windows/MarrowContent.h"

#include "base/Brand.h"

#include <QUrl>

namespace MarrowContent {

QString headline()
{
    return Brand::marrowName + QStringLiteral(" – Software für die rechtliche Betreuung, die auf Ihrem Rechner bleibt");
}

QStringList points()
{
    return {
        QStringLiteral("Akten, Fristen und Wiedervorlagen aller Betreuungen an einem Ort"),
        QStringLiteral("Vermögensverzeichnis und Rechnungslegung für das Betreuungsgericht"),
        QStringLiteral("Berichte und Anträge aus Vorlagen, mit Ihren eigenen Textbausteinen"),
        QStringLiteral("Ohne Konto und ohne Cloud: alle Daten bleiben auf dem eigenen Rechner"),
    };
}

QString linkLabel()
{
    return Brand::marrowURLLabel;
}

QString linkToolTip()
{
    return Brand::marrowURLLabel + QStringLiteral(" im Browser öffnen");
}

QString linkAccessibleName()
{
    return QStringLiteral("Website ") + Brand::marrowURLLabel + QStringLiteral(" öffnen");
}

QString closeTitle()
{
    return QStringLiteral("Schließen");
}

QString hintTitle()
{
    return Brand::productName + QStringLiteral(" gehört zur ") + Brand::marrowName;
}

QString hintDetail()
{
    return QStringLiteral("Werkzeuge für dieselbe Arbeit – alle auf dem eigenen Rechner.");
}

QString hintLaterTitle()
{
    return QStringLiteral("Später");
}

QString hintOpenTitle()
{
    return Brand::marrowURL().host() + QStringLiteral(" öffnen");
}

} // namespace MarrowContent

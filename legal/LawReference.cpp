#include "legal/LawReference.h"

QString LawReference::formatted() const
{
    QString out = QStringLiteral("§ ") + sectionID;
    if (absatz)
        out += QStringLiteral(" Abs. ") + *absatz;
    if (satz)
        out += QStringLiteral(" Satz ") + *satz;
    if (nummer)
        out += QStringLiteral(" Nr. ") + *nummer;
    if (law)
        out += QLatin1Char(' ') + *law;
    return out;
}

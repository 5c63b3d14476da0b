#include "settings/PrivacyTabModel.h"

const QString PrivacyTabModel::historyFooter = QStringLiteral(
    "Der Verlauf liegt ausschließlich auf diesem Rechner und wird nie übertragen. Er enthält die diktierten Texte – "
    "also unter Umständen Gesundheits-, Vermögens- und Verfahrensdaten Ihrer Klientinnen und Klienten. Löschen "
    "jederzeit über den Verlauf im Menü.");

const QString PrivacyTabModel::learningFooter = QStringLiteral(
    "Standardmäßig aus, und zwar mit Absicht: Um eine Korrektur zu bemerken, muss Quillmar den Inhalt des Feldes "
    "lesen, in das es gerade geschrieben hat. Verglichen wird nur gegen den selbst eingefügten Text, nichts wird "
    "gespeichert, und ins Wörterbuch kommt ein Wort erst nach Ihrer Zustimmung.");

QList<PickerOption<qint64>> PrivacyTabModel::retentionOptions()
{
    return {{QStringLiteral("7 Tage"), 7},
            {QStringLiteral("30 Tage"), 30},
            {QStringLiteral("90 Tage"), 90},
            {QStringLiteral("Unbegrenzt"), 0}};
}

PrivacyTabModel::Notice PrivacyTabModel::learningNotice(bool learnFromCorrections)
{
    if (learnFromCorrections)
        return {true, QStringLiteral("eye"),
                QStringLiteral("Eingeschaltet: Nach dem Einfügen wird 25 Sekunden lang geprüft, ob Sie ein Wort "
                               "austauschen. Dafür wird der Inhalt des Eingabefelds gelesen.")};
    return {false, QStringLiteral("eye.slash"), QStringLiteral("Ausgeschaltet: Es wird kein Feldinhalt gelesen.")};
}

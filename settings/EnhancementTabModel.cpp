#include "settings/EnhancementTabModel.h"

#include "app/SpeechModelDownload.h"
#include "platform/services/LanguageModel.h"
#include "text/EnhancementCoordinator.h"
#include "text/LocalModelEnhancer.h"

#include <QUrl>

const QString EnhancementTabModel::lawPortalHost = QStringLiteral("www.gesetze-im-internet.de");

const QString EnhancementTabModel::cleanupFooter = QStringLiteral(
    "Entfernt Füllwörter, löst Selbstkorrekturen auf und setzt Satzzeichen. Juristische Fachbegriffe, Fundstellen "
    "und Zitate bleiben unverändert. Schlägt das lokale Modell fehl, wird regelbasiert bereinigt.");

const QString EnhancementTabModel::contextCaption = QStringLiteral(
    "Berücksichtigt, in welchem Programm und in welchem Feld Sie gerade schreiben. Suchfelder bekommen immer rohen "
    "Text. Einzelne Programme regeln Sie im Reiter „Profile“.");

const QString EnhancementTabModel::privacyNotice = QStringLiteral(
    "Diktate bleiben ausnahmslos lokal. Beide Bereinigungsstufen rechnen auf diesem Rechner – es gibt keinen Modus, "
    "der Text irgendwohin überträgt, und kein Konto, das man einrichten könnte.");

QString EnhancementTabModel::networkCaption()
{
    // The model download is a connection too, if only on the user's asking: counted, not left out.
    return QStringLiteral("Netzverbindungen gibt es genau drei, alle ohne Diktatinhalte: die Prüfung auf eine neue "
                          "Programmfassung (")
           + Brand::marrowURL().host()
           + QStringLiteral(", Reiter „Allgemein“), die Gesetzesaktualisierung (") + lawPortalHost
           + QStringLiteral(", Reiter „Gesetze“) und, nur auf Ihren Wunsch, der Download eines Sprachmodells (")
           + SpeechModelDownload::builtInOrigin().host()
           + QStringLiteral(", Reiter „Transkription“). Die ersten beiden lassen sich abschalten.");
}

EnhancementTabModel::StatusBox EnhancementTabModel::statusBox(CleanupMode mode, const LanguageModel &model)
{
    const QString text = EnhancementCoordinator::effectiveDescription(mode, model);
    switch (mode) {
    case CleanupMode::rules:
        return {QStringLiteral("bolt"), Brand::primary, text};
    case CleanupMode::local:
        if (LocalModelEnhancer::availability(model).isAvailable())
            return {QStringLiteral("checkmark.seal.fill"), Brand::success, text};
        return {QStringLiteral("exclamationmark.circle"), Brand::warning, text};
    case CleanupMode::none:
        return {QStringLiteral("text.badge.minus"), std::nullopt, text};
    }
    return {};
}

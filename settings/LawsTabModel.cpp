#include "settings/LawsTabModel.h"

#include "base/LocalDates.h"
#include "legal/LegalCorpus.h"
#include "settings/EnhancementTabModel.h"

namespace LawsTabModel {

using Kind = LegalUpdateService::Stage::Kind;

QString summary(const QList<LegalManifestEntry> &laws)
{
    qint64 sections = 0;
    for (const LegalManifestEntry &law : laws)
        sections += law.sectionCount;
    if (sections == 0)
        return LegalCorpus::emptyNotice();
    return QString::number(laws.size()) + QStringLiteral(" Gesetze mit ") + QString::number(sections)
           + QStringLiteral(" Paragraphen liegen vollständig in der App. Nachschlagen, Zitieren und Einfügen brauchen ")
           + QStringLiteral("keine Netzverbindung.");
}

bool busy(const LegalUpdateService::Stage &stage)
{
    return stage.kind == Kind::checking || stage.kind == Kind::downloading || stage.kind == Kind::applying;
}

std::optional<Status> status(const LegalUpdateService::Stage &stage)
{
    switch (stage.kind) {
    case Kind::idle:
        return std::nullopt;
    case Kind::checking:
        return Status{QStringLiteral("arrow.triangle.2.circlepath"), std::nullopt,
                      QStringLiteral("Prüfe %1 von %2…").arg(stage.done).arg(stage.total)};
    case Kind::downloading:
        return Status{QStringLiteral("arrow.down.circle"), std::nullopt,
                      QStringLiteral("Lade %1 (%2 von %3)…").arg(stage.law).arg(stage.done).arg(stage.total)};
    case Kind::applying:
        return Status{QStringLiteral("gearshape"), std::nullopt, QStringLiteral("Wird eingesetzt…")};
    case Kind::updated:
        return Status{QStringLiteral("checkmark.seal.fill"), Brand::success,
                      QStringLiteral("Erneuert: ") + stage.renewed.join(QStringLiteral(", "))};
    case Kind::upToDate:
        return Status{QStringLiteral("checkmark.seal"), Brand::success, QStringLiteral("Alle Gesetze aktuell")};
    case Kind::failed:
        return Status{QStringLiteral("exclamationmark.triangle"), Brand::warning, stage.message};
    }
    return std::nullopt;
}

QString lastChecked(const std::optional<QDateTime> &checked)
{
    if (!checked)
        return QStringLiteral("noch nie");
    return LocalDates::mediumDateShortTime(*checked);
}

QString lastCheckedLine(const std::optional<QDateTime> &checked)
{
    return QStringLiteral("Zuletzt geprüft: ") + lastChecked(checked)
           + QStringLiteral(" · Es wird höchstens alle 30 Tage von selbst nachgesehen.");
}

QString standDate(const LegalManifestEntry &law)
{
    const std::optional<QDateTime> built = law.buildDate();
    if (!built)
        return QStringLiteral("–");
    // The portal's stamps are German time: the date as stamped, not shifted into another zone.
    return LocalDates::mediumDate(built->date());
}

QString rowLine(const LegalManifestEntry &law)
{
    if (law.sectionCount == 0 && !law.buildDate())
        return QStringLiteral("noch nicht geladen");
    return QString::number(law.sectionCount) + QStringLiteral(" Paragraphen · Stand ") + standDate(law);
}

QString rowNote(const LegalManifestEntry &law)
{
    return law.stand.isEmpty() ? QStringLiteral("keine Änderungsangabe") : law.stand;
}

QString portalNotice()
{
    return QStringLiteral("Geprüft wird bei ") + EnhancementTabModel::lawPortalHost
           + QStringLiteral(", und zwar nur die Frage, ob eine neuere Fassung vorliegt. Geladen wird nur, was sich ")
           + QStringLiteral("geändert hat. Diktierter Text ist daran nicht beteiligt und wird nie übertragen.");
}

QString sourceCaption()
{
    return QStringLiteral("Quelle: ") + EnhancementTabModel::lawPortalHost
           + QStringLiteral(" (Bundesministerium der Justiz und Bundesamt für Justiz). Gesetzestexte sind nach § 5 UrhG ")
           + QStringLiteral("gemeinfrei.");
}

} // namespace LawsTabModel

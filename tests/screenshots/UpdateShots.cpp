#include "Shots.h"

#include "app/AppSettings.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/update/UpdateController.h"
#include "shell/update/UpdateView.h"

namespace {

using Stage = UpdateController::Stage;

// The driver each shot's view observes, set to one stage; it lives as long as the program.
UpdateController &driverAt(const Stage &stage)
{
    static MemorySettingsDomain domain;
    static AppSettings settings(domain);
    static std::vector<std::unique_ptr<UpdateController>> drivers;
    drivers.push_back(std::make_unique<UpdateController>(settings));
    drivers.back()->stage = stage;
    return *drivers.back();
}

Shot shot(const char *name, Stage stage)
{
    return {QLatin1String(name), [stage] { return std::unique_ptr<QWidget>(new UpdateView(driverAt(stage))); }};
}

const QString notes = UpdateController::plainNotes(QStringLiteral(
    "<p>Diese Fassung hört genauer hin.</p><ul><li>Die Erkennung versteht Aktenzeichen besser.</li>"
    "<li>Das Fenster für Gesetze öffnet schneller.</li><li>Fehler &amp; Abstürze beim Einfügen behoben.</li></ul>"));

const ShotRegistration registration({
    shot("update-offered", Stage::offered(QStringLiteral("1.4"), notes)),
    shot("update-working-download", Stage::working(QStringLiteral("Wird geladen…"), 0.42)),
    shot("update-working-unknown", Stage::working(QStringLiteral("Wird geladen…"))),
    shot("update-working-extract", Stage::working(QStringLiteral("Wird entpackt…"), 0.0)),
    shot("update-working-install", Stage::working(QStringLiteral("Wird installiert – das Programm startet gleich neu."))),
    shot("update-failed", Stage::failed(QStringLiteral("Die Signatur des Archivs stimmt nicht. Es wurde nichts installiert."))),
    shot("update-failed-stale-feed",
         Stage::failed(QStringLiteral("Die Liste der Fassungen vom 30.11.2026, 09:30 UTC ist älter als die zuletzt gelesene "
                                      "vom 01.12.2026, 09:30 UTC; sie könnte eine neuere Fassung verbergen und wird nicht "
                                      "verwendet."))),
    shot("update-idle", Stage::idle()),
    shot("update-checking", Stage::checking()),
    shot("update-uptodate", Stage::upToDate()),
});

} // namespace

#pragma once

#include "base/Brand.h"
#include "legal/LegalManifestEntry.h"
#include "legal/LegalUpdateService.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The Laws tab's texts, from the update service's published values and the last check.
namespace LawsTabModel {

QString summary(const QList<LegalManifestEntry> &laws);
// While a check runs, "Gesetzesstände jetzt prüfen…" waits.
bool busy(const LegalUpdateService::Stage &stage);

struct Status {
    QString symbol;
    // None: the palette's secondary colour.
    std::optional<Brand::Color> colour;
    QString text;
    bool operator==(const Status &) const = default;
};
// None while idle: no label.
std::optional<Status> status(const LegalUpdateService::Stage &stage);

// "noch nie", else date and time in the German numeric form ("05.03.2026, 09:07"), local time.
QString lastChecked(const std::optional<QDateTime> &checked);
QString lastCheckedLine(const std::optional<QDateTime> &checked);
// "–" without a build date, else "dd.MM.yyyy".
QString standDate(const LegalManifestEntry &law);
QString rowLine(const LegalManifestEntry &law);
QString rowNote(const LegalManifestEntry &law);

QString portalNotice();
QString sourceCaption();

} // namespace LawsTabModel

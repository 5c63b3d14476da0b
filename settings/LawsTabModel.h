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

// How many laws and sections lie in the program; without any section, what fills the corpus.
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

// "noch nie", else the medium date and short time in the user's locale ("05.03.2026, 09:07").
QString lastChecked(const std::optional<QDateTime> &checked);
QString lastCheckedLine(const std::optional<QDateTime> &checked);
// "–" without a build date, else the medium date in the user's locale.
QString standDate(const LegalManifestEntry &law);
// "noch nicht geladen" for a law without sections or build date.
QString rowLine(const LegalManifestEntry &law);
QString rowNote(const LegalManifestEntry &law);

QString portalNotice();
QString sourceCaption();

} // namespace LawsTabModel

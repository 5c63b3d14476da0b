#pragma once

#include "legal/LegalSection.h"

#include <QDateTime>
#include <QList>

#include <optional>

// One law of the corpus with its sections in the order of the law.
struct LegalLaw {
    QString abbr;       // the law's key everywhere: "BGB", "SGB XII"
    QString name;
    qint64 tier = 0;    // from the manifest, carried unchanged
    QString slug;       // from the manifest, carried unchanged
    QString stand;      // the version note
    QString builddate;  // "yyyyMMddHHmmss" (Berlin time) or ""
    QString source;     // download address of the law's archive
    QList<LegalSection> sections;

    bool operator==(const LegalLaw &) const = default;

    // The instant the build stamp denotes; none unless it is exactly 14 digits of a valid time.
    std::optional<QDateTime> buildDate() const { return parseBuildStamp(builddate); }

    // Reads a 14-digit "yyyyMMddHHmmss" stamp as local time in Europe/Berlin (the system zone if
    // that zone is unknown).
    static std::optional<QDateTime> parseBuildStamp(const QString &stamp);
};

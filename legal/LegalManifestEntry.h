#pragma once

#include "legal/SectionRange.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One law of the law manifest: where it is downloaded from, its priority sections and the state of
// the copy the corpus holds.
struct LegalManifestEntry {
    QString abbr;    // the identity; matches LegalLaw::abbr
    QString slug;
    QString source;  // absolute address of the law's ZIP download
    qint64 tier = 0;
    QList<QList<qint64>> priorityRanges; // kept as read, so that writing gives them back unchanged
    QString builddate;
    QString stand;
    QString lastModified; // the portal's "Last-Modified" at the last download, verbatim
    qint64 sectionCount = 0;
    QString sha256;       // carried through unchanged; nothing computes or checks it

    bool operator==(const LegalManifestEntry &) const = default;

    const QString &id() const { return abbr; }
    // The well-formed pairs of priorityRanges, in order; anything else is skipped.
    QList<SectionRange> ranges() const;
    std::optional<QDateTime> buildDate() const;
};

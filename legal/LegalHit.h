#pragma once

#include "legal/LegalSection.h"

// One search or lookup result: a section and the abbreviation of the law that holds it.
struct LegalHit {
    QString law;
    LegalSection section;

    bool operator==(const LegalHit &) const = default;

    // "BGB-1814": the identity in lists and the search's de-duplication key.
    QString id() const { return law + QLatin1Char('-') + section.id; }
};

size_t qHash(const LegalHit &hit, size_t seed = 0);

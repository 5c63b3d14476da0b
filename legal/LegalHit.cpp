#include "legal/LegalHit.h"

size_t qHash(const LegalHit &hit, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, hit.law);
    return qHash(hit.section, seed);
}

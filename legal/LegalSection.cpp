#include "legal/LegalSection.h"

size_t qHash(const LegalSection &section, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, section.id);
    seed = combine(seed, section.number);
    seed = combine(seed, section.suffix);
    seed = combine(seed, section.label);
    seed = combine(seed, section.title);
    seed = combine(seed, section.path);
    seed = combine(seed, section.text);
    seed = combine(seed, section.priority);
    return seed;
}

#pragma once

#include <QtGlobal>

// A closed range of section numbers, both ends included.
struct SectionRange {
    qint64 first = 0;
    qint64 last = 0;

    bool contains(qint64 number) const { return number >= first && number <= last; }
    bool operator==(const SectionRange &) const = default;
};

#pragma once

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

// Raw values of the string-backed enumerations. An enumeration E opts in by specialising
// RawValueTable<E> with `static constexpr std::array<std::pair<E, const char *>, N> entries`,
// listed in declaration order (which is also the order of allCases).
template <typename E>
struct RawValueTable;

template <typename E>
QString rawValue(E value)
{
    for (const auto &[e, raw] : RawValueTable<E>::entries) {
        if (e == value)
            return QString::fromUtf8(raw);
    }
    return {};
}

// The case whose raw value equals the text exactly (case-sensitive, no trimming).
template <typename E>
std::optional<E> fromRawValue(const QString &text)
{
    for (const auto &[e, raw] : RawValueTable<E>::entries) {
        if (text == QLatin1String(raw))
            return e;
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases()
{
    std::array<E, RawValueTable<E>::entries.size()> cases{};
    std::transform(RawValueTable<E>::entries.begin(), RawValueTable<E>::entries.end(), cases.begin(),
                   [](const auto &entry) { return entry.first; });
    return cases;
}

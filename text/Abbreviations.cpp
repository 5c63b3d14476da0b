#include "text/Abbreviations.h"

#include "text/TextHelpers.h"

#include <array>
#include <optional>

namespace Abbreviations {

namespace {

constexpr qsizetype kMostParts = 3;

struct Abbreviation {
    std::array<QStringView, kMostParts> parts;
    qsizetype count;
};

// Each part is the letters before one of its points.
constexpr Abbreviation kAbbreviations[] = {
    {{u"z", u"B"}, 2},   {{u"d", u"h"}, 2}, {{u"u", u"a"}, 2}, {{u"usw"}, 1},   {{u"ggf"}, 1},
    {{u"bzw"}, 1},       {{u"Abs"}, 1},     {{u"Nr"}, 1},      {{u"Az"}, 1},    {{u"gem"}, 1},
    {{u"i", u"V", u"m"}, 3}, {{u"vgl"}, 1}, {{u"S"}, 1},
};

// A run of letters ended by a full stop, as positions in the text.
struct Chunk {
    qsizetype wordStart;
    qsizetype dot;
};

// The letters right before the point at `dot`, if the run there is letters alone.
std::optional<Chunk> chunkEndingAt(QStringView text, qsizetype dot)
{
    if (dot < 0 || dot >= text.size() || text.at(dot) != u'.')
        return std::nullopt;
    qsizetype start = dot;
    while (start > 0 && text.at(start - 1).isLetter())
        --start;
    if (start == dot)
        return std::nullopt;
    return Chunk{start, dot};
}

} // namespace

bool isAbbreviationPoint(QStringView text, qsizetype dot)
{
    const std::optional<Chunk> own = chunkEndingAt(text, dot);
    if (!own)
        return false;
    // The chunks around this one, each from the one before by blanks (or none) between them.
    std::array<Chunk, 2 * kMostParts - 1> chunks{};
    qsizetype first = kMostParts - 1;
    qsizetype last = first;
    chunks[std::size_t(first)] = *own;
    while (first > 0) {
        qsizetype at = chunks[std::size_t(first)].wordStart - 1;
        while (at >= 0 && isHorizontalSpace(text.at(at)))
            --at;
        const std::optional<Chunk> before = chunkEndingAt(text, at);
        if (!before)
            break;
        chunks[std::size_t(--first)] = *before;
    }
    while (last < qsizetype(chunks.size()) - 1) {
        qsizetype at = chunks[std::size_t(last)].dot + 1;
        while (at < text.size() && isHorizontalSpace(text.at(at)))
            ++at;
        qsizetype end = at;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        if (end == at || end >= text.size() || text.at(end) != u'.')
            break;
        chunks[std::size_t(++last)] = Chunk{at, end};
    }
    const auto word = [&](qsizetype index) {
        const Chunk &chunk = chunks[std::size_t(index)];
        return text.sliced(chunk.wordStart, chunk.dot - chunk.wordStart);
    };
    const qsizetype ownIndex = kMostParts - 1;
    for (const Abbreviation &abbreviation : kAbbreviations) {
        // Every place the point at `dot` can take among the abbreviation's points.
        for (qsizetype place = 0; place < abbreviation.count; ++place) {
            const qsizetype from = ownIndex - place;
            const qsizetype to = from + abbreviation.count - 1;
            if (from < first || to > last)
                continue;
            bool matches = true;
            for (qsizetype part = 0; part < abbreviation.count && matches; ++part)
                matches = word(from + part).compare(abbreviation.parts[std::size_t(part)], Qt::CaseInsensitive) == 0;
            if (matches)
                return true;
        }
    }
    return false;
}

} // namespace Abbreviations

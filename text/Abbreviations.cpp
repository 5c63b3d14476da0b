#include "text/Abbreviations.h"

#include "text/TextHelpers.h"
#include "text/WordSet.h"

#include <array>
#include <optional>

namespace Abbreviations {

namespace {

constexpr qsizetype kMostParts = 3;

enum class Reading {
    anyCase,
    ownCase,
    // In any letter case, and only where a number follows: "Art. 3 GG", but "auf diese Art."
    beforeNumber,
};

struct Abbreviation {
    std::array<QStringView, kMostParts> parts;
    qsizetype count;
    Reading reading = Reading::anyCase;
};

// Each part is the letters before one of its points. Those a legal text uses inside a sentence.
constexpr Abbreviation kAbbreviations[] = {
    {{u"z", u"B"}, 2},          {{u"d", u"h"}, 2},          {{u"u", u"a"}, 2},   {{u"usw"}, 1},
    {{u"ggf"}, 1},              {{u"bzw"}, 1},              {{u"Abs"}, 1},       {{u"Nr"}, 1},
    {{u"Az"}, 1},               {{u"gem"}, 1},              {{u"i", u"V", u"m"}, 3}, {{u"vgl"}, 1},
    {{u"S"}, 1, Reading::ownCase},
    {{u"Art"}, 1, Reading::beforeNumber},
    {{u"Ziff"}, 1},             {{u"lit"}, 1},              {{u"Anm"}, 1},       {{u"Rn"}, 1},
    {{u"Hs"}, 1},               {{u"Alt"}, 1, Reading::ownCase},
    {{u"Var"}, 1},              {{u"f"}, 1},                {{u"ff"}, 1},        {{u"Dr"}, 1},
    {{u"med"}, 1},              {{u"Prof"}, 1},             {{u"ca"}, 1},        {{u"evtl"}, 1},
    {{u"bzgl"}, 1},             {{u"inkl"}, 1},             {{u"zzgl"}, 1},      {{u"lt"}, 1},
    {{u"sog"}, 1},              {{u"u", u"U"}, 2},          {{u"o", u"Ä"}, 2},   {{u"i", u"S", u"d"}, 3},
    {{u"i", u"S", u"v"}, 3},    {{u"s", u"o"}, 2},          {{u"s", u"u"}, 2},   {{u"z", u"T"}, 2},
    {{u"Mio"}, 1},              {{u"Mrd"}, 1},              {{u"Tel"}, 1},       {{u"Str"}, 1},
};

// What may stand right before an abbreviation besides white space: an opening bracket or quote.
bool opensWord(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u'[':
    case u'{':
    case u'"':
    case u'\u201E':
    case u'\u201A':
    case u'\u201C':
    case u'\u00AB':
    case u'\u00BB':
        return true;
    default:
        return false;
    }
}

bool beginsWord(QStringView text, qsizetype start)
{
    return start == 0 || text.at(start - 1).isSpace() || opensWord(text.at(start - 1));
}

bool numberFollows(QStringView text, qsizetype dot)
{
    qsizetype at = dot + 1;
    while (at < text.size() && isHorizontalSpace(text.at(at)))
        ++at;
    return at < text.size() && text.at(at).isDigit();
}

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
    const qsizetype ownLength = own->dot - own->wordStart;
    for (const Abbreviation &abbreviation : kAbbreviations) {
        // Every place the point at `dot` can take among the abbreviation's points.
        for (qsizetype place = 0; place < abbreviation.count; ++place) {
            const qsizetype from = ownIndex - place;
            const qsizetype to = from + abbreviation.count - 1;
            // Asked at every full stop: the length of its own part turns most rows away at once.
            if (from < first || to > last || abbreviation.parts[std::size_t(place)].size() != ownLength)
                continue;
            const Qt::CaseSensitivity sensitivity =
                abbreviation.reading == Reading::ownCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
            bool matches = beginsWord(text, chunks[std::size_t(from)].wordStart);
            for (qsizetype part = 0; part < abbreviation.count && matches; ++part)
                matches = word(from + part).compare(abbreviation.parts[std::size_t(part)], sensitivity) == 0;
            if (matches && abbreviation.reading == Reading::beforeNumber)
                matches = numberFollows(text, chunks[std::size_t(to)].dot);
            if (matches)
                return true;
        }
    }
    return false;
}

QString markOrdinals(const QString &text)
{
    QString out = text;
    if (out.contains(QChar(kOrdinalPoint)))
        out.remove(QChar(kOrdinalPoint));
    static const WordSet months{u"januar", u"februar", u"märz",    u"april",   u"mai",      u"juni",
                                u"juli",   u"august",  u"september", u"oktober", u"november", u"dezember"};
    const qsizetype n = out.size();
    for (qsizetype dot = out.indexOf(u'.'); dot >= 0; dot = out.indexOf(u'.', dot + 1)) {
        qsizetype start = dot;
        while (start > 0 && out.at(start - 1).isDigit())
            --start;
        if (start == dot || !beginsWord(out, start))
            continue;
        qsizetype next = dot + 1;
        while (next < n && isHorizontalSpace(out.at(next)))
            ++next;
        if (next == dot + 1 || next == n || !out.at(next).isLower())
            continue;
        qsizetype end = next;
        while (end < n && out.at(end).isLetter())
            ++end;
        if (months.containsLowered(QStringView(out).mid(next, end - next)))
            continue;
        out[dot] = QChar(kOrdinalPoint);
    }
    return out;
}

} // namespace Abbreviations

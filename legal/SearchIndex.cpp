#include "legal/SearchIndex.h"

#include "legal/GramIndex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTitleReserve = 1 << 20;
constexpr size_t kTextReserve = 1 << 24;

} // namespace

void SearchIndex::appendLowerUtf8(std::string &out, QStringView text)
{
    // At most three bytes per UTF-16 unit (U+0130 lower-cases to three, a surrogate pair to four);
    // writing through a pointer into room made once keeps this loop tight.
    const size_t before = out.size();
    out.resize(before + size_t(text.size()) * 3);
    char *w = out.data() + before;
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    const auto put = [&w](char32_t code) {
        if (code < 0x800) {
            *w++ = char(0xC0 | (code >> 6));
            *w++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *w++ = char(0xE0 | (code >> 12));
            *w++ = char(0x80 | ((code >> 6) & 0x3F));
            *w++ = char(0x80 | (code & 0x3F));
        } else {
            *w++ = char(0xF0 | (code >> 18));
            *w++ = char(0x80 | ((code >> 12) & 0x3F));
            *w++ = char(0x80 | ((code >> 6) & 0x3F));
            *w++ = char(0x80 | (code & 0x3F));
        }
    };
    while (p < end) {
        const char16_t unit = *p;
        if (unit < 0x80) {
            *w++ = char(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
            ++p;
            continue;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            code = QChar::surrogateToUcs4(unit, p[1]);
            p += 2;
        } else {
            ++p;
        }
        // U+0130 is the one letter whose full lower-case mapping is longer than its simple one.
        if (code == 0x130) {
            *w++ = 'i';
            *w++ = char(0xCC);
            *w++ = char(0x87);
        } else if (QChar::isSurrogate(code)) {
            put(0xFFFD);
        } else {
            const char32_t lower = QChar::toLower(code);
            if (lower < 0x80)
                *w++ = char(lower);
            else
                put(lower);
        }
    }
    out.resize(size_t(w - out.data()));
}

SearchIndex::SearchIndex(const QList<LegalLaw> &laws)
{
    m_titleBlob.reserve(kTitleReserve);
    m_textBlob.reserve(kTextReserve);
    qsizetype count = 0;
    for (const LegalLaw &law : laws)
        count += law.sections.size();
    m_entries.reserve(size_t(count));
    m_titleStarts.reserve(size_t(count) + 1);
    m_textStarts.reserve(size_t(count) + 1);
    for (const LegalLaw &law : laws) {
        for (const LegalSection &section : law.sections) {
            m_titleStarts.push_back(qint64(m_titleBlob.size()));
            m_textStarts.push_back(qint64(m_textBlob.size()));
            m_entries.push_back({law.abbr, section});
            appendLowerUtf8(m_titleBlob, section.title);
            m_titleBlob.push_back('\n');
            appendLowerUtf8(m_textBlob, section.text);
            m_textBlob.push_back('\n');
        }
    }
    m_titleStarts.push_back(qint64(m_titleBlob.size()));
    m_textStarts.push_back(qint64(m_textBlob.size()));
    m_titleGrams = std::make_unique<const GramIndex>(m_titleBlob);
    m_textGrams = std::make_unique<const GramIndex>(m_textBlob);
}

SearchIndex::~SearchIndex() = default;

std::vector<size_t> SearchIndex::matches(const QString &query, bool inTitles, size_t limit,
                                         const std::function<bool(size_t entry)> &allowed) const
{
    std::string needle;
    appendLowerUtf8(needle, query);
    std::vector<size_t> hits;
    if (needle.empty() || limit == 0)
        return hits;
    const std::string &blob = inTitles ? m_titleBlob : m_textBlob;
    const std::vector<qint64> &starts = inTitles ? m_titleStarts : m_textStarts;
    const GramIndex &grams = inTitles ? *m_titleGrams : *m_textGrams;
    if (starts.size() < 2)
        return hits;
    // Entries in order: each range is scanned from where the last hit's entry ended.
    size_t position = 0;
    for (const auto &[begin, end] : grams.candidateStarts(needle)) {
        position = std::max(position, begin);
        while (position < end) {
            // An occurrence may start before end and reach past it.
            const size_t limitOfBytes = std::min(blob.size(), end + needle.size() - 1);
            if (limitOfBytes < position + needle.size())
                break;
            const void *found = memmem(blob.data() + position, limitOfBytes - position, needle.data(), needle.size());
            if (!found)
                break;
            const auto m = qint64(static_cast<const char *>(found) - blob.data());
            // The last entry that starts at or before the match.
            const auto after = std::upper_bound(starts.begin(), starts.end() - 1, m);
            const auto entry = size_t(after - starts.begin()) - 1;
            if (!allowed || allowed(entry)) {
                hits.push_back(entry);
                if (hits.size() >= limit)
                    return hits;
            }
            // Every later occurrence that starts inside this entry would be skipped anyway.
            position = std::max(size_t(m) + 1, size_t(starts[entry + 1]));
        }
    }
    return hits;
}

#include "legal/SearchIndex.h"

#include "legal/GramIndex.h"

#include <algorithm>
#include <cstring>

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

void SearchIndex::appendLowerFromUtf8(std::string &out, std::string_view utf8)
{
    // A lower-case letter takes at most twice the bytes of its capital (U+023A, two bytes, lowers
    // to U+2C65, three).
    const size_t before = out.size();
    out.resize(before + utf8.size() * 2);
    char *w = out.data() + before;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (p < end) {
        // Eight ASCII bytes at a time: A–Z gain 0x20, nothing else changes.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & highs)
                break;
            const quint64 atLeastA = word + ones * (0x80 - 'A');
            const quint64 aboveZ = word + ones * (0x80 - 'Z' - 1);
            word |= ((atLeastA & ~aboveZ) & highs) >> 2;
            std::memcpy(w, &word, 8);
            w += 8;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            *w++ = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++p;
            continue;
        }
        char32_t code = 0;
        if (c < 0xE0 && end - p >= 2) {
            code = char32_t(c & 0x1F) << 6 | char32_t(p[1] & 0x3F);
            p += 2;
        } else if (c < 0xF0 && end - p >= 3) {
            code = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
            p += 3;
        } else if (end - p >= 4) {
            code = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | char32_t(p[3] & 0x3F);
            p += 4;
        } else {
            // Not reached with valid UTF-8.
            code = 0xFFFD;
            p = end;
        }
        const char32_t lower = QChar::toLower(code);
        // U+0130 is the one letter whose full lower-case mapping is longer than its simple one.
        if (code == 0x130) {
            *w++ = 'i';
            *w++ = char(0xCC);
            *w++ = char(0x87);
        } else if (lower < 0x80) {
            *w++ = char(lower);
        } else if (lower < 0x800) {
            *w++ = char(0xC0 | (lower >> 6));
            *w++ = char(0x80 | (lower & 0x3F));
        } else if (lower < 0x10000) {
            *w++ = char(0xE0 | (lower >> 12));
            *w++ = char(0x80 | ((lower >> 6) & 0x3F));
            *w++ = char(0x80 | (lower & 0x3F));
        } else {
            *w++ = char(0xF0 | (lower >> 18));
            *w++ = char(0x80 | ((lower >> 12) & 0x3F));
            *w++ = char(0x80 | ((lower >> 6) & 0x3F));
            *w++ = char(0x80 | (lower & 0x3F));
        }
    }
    out.resize(size_t(w - out.data()));
}

SearchIndex::SearchIndex(const CompactCorpus &corpus)
{
    size_t count = 0;
    size_t titleBytes = 0;
    size_t textBytes = 0;
    for (const CompactCorpus::Law &law : corpus.laws()) {
        count += law.sections.size();
        for (const CompactCorpus::Section &section : law.sections) {
            titleBytes += section.title.size;
            textBytes += section.text.size;
        }
    }
    // Lower case is as long as the text but for a few letters; the slack spares a regrowth.
    m_titleBlob.reserve(titleBytes + titleBytes / 16 + count + 64);
    m_textBlob.reserve(textBytes + textBytes / 16 + count + 64);
    m_entries.reserve(count);
    m_titleStarts.reserve(count + 1);
    m_textStarts.reserve(count + 1);
    for (size_t l = 0; l < corpus.laws().size(); ++l) {
        const CompactCorpus::Law &law = corpus.laws()[l];
        for (size_t i = 0; i < law.sections.size(); ++i) {
            const CompactCorpus::Section &section = law.sections[i];
            m_titleStarts.push_back(qint64(m_titleBlob.size()));
            m_textStarts.push_back(qint64(m_textBlob.size()));
            m_entries.push_back({law.abbr, quint32(l), quint32(i)});
            appendLowerFromUtf8(m_titleBlob, law.bytes(section.title));
            m_titleBlob.push_back('\n');
            appendLowerFromUtf8(m_textBlob, law.bytes(section.text));
            m_textBlob.push_back('\n');
        }
    }
    m_titleStarts.push_back(qint64(m_titleBlob.size()));
    m_textStarts.push_back(qint64(m_textBlob.size()));
    m_titleGrams = std::make_unique<const GramIndex>(m_titleBlob);
    m_textGrams = std::make_unique<const GramIndex>(m_textBlob);
}

SearchIndex::SearchIndex(const QList<LegalLaw> &laws) : SearchIndex(CompactCorpus::fromLaws(laws)) {}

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

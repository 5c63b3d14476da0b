#include "legal/SearchIndex.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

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
    // Lower-casing is most of the work and each law's part is independent: the laws are lowered on
    // the thread pool and their parts joined in order.
    struct Part {
        std::string titles;
        std::string texts;
        std::vector<qint64> titleStarts;
        std::vector<qint64> textStarts;
    };
    std::vector<Part> parts(size_t(laws.size()));
    QList<qsizetype> order(laws.size());
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(order, [&](qsizetype i) {
        const LegalLaw &law = laws[i];
        Part &part = parts[size_t(i)];
        qsizetype textSize = 0;
        for (const LegalSection &section : law.sections)
            textSize += section.text.size() + 1;
        part.texts.reserve(size_t(textSize) + size_t(textSize) / 8);
        for (const LegalSection &section : law.sections) {
            part.titleStarts.push_back(qint64(part.titles.size()));
            part.textStarts.push_back(qint64(part.texts.size()));
            appendLowerUtf8(part.titles, section.title);
            part.titles.push_back('\n');
            appendLowerUtf8(part.texts, section.text);
            part.texts.push_back('\n');
        }
    });
    size_t count = 0;
    size_t titleSize = 0;
    size_t textSize = 0;
    for (const Part &part : parts) {
        count += part.titleStarts.size();
        titleSize += part.titles.size();
        textSize += part.texts.size();
    }
    m_entries.reserve(count);
    m_titleStarts.reserve(count + 1);
    m_textStarts.reserve(count + 1);
    m_titleBlob.reserve(std::max(titleSize, kTitleReserve));
    m_textBlob.reserve(std::max(textSize, kTextReserve));
    for (qsizetype i = 0; i < laws.size(); ++i) {
        const Part &part = parts[size_t(i)];
        const auto titleBase = qint64(m_titleBlob.size());
        const auto textBase = qint64(m_textBlob.size());
        for (size_t k = 0; k < part.titleStarts.size(); ++k) {
            m_titleStarts.push_back(titleBase + part.titleStarts[k]);
            m_textStarts.push_back(textBase + part.textStarts[k]);
        }
        m_titleBlob += part.titles;
        m_textBlob += part.texts;
        for (const LegalSection &section : laws[i].sections)
            m_entries.push_back({laws[i].abbr, section});
    }
    m_titleStarts.push_back(qint64(m_titleBlob.size()));
    m_textStarts.push_back(qint64(m_textBlob.size()));
}

QList<LegalHit> SearchIndex::matches(const QString &query, bool inTitles,
                                     const std::optional<QString> &restrictTo) const
{
    std::string needle;
    appendLowerUtf8(needle, query);
    QList<LegalHit> hits;
    if (needle.empty())
        return hits;
    const std::string &blob = inTitles ? m_titleBlob : m_textBlob;
    const std::vector<qint64> &starts = inTitles ? m_titleStarts : m_textStarts;
    std::vector<bool> taken(m_entries.size(), false);
    size_t position = 0;
    while (position < blob.size()) {
        const void *found = memmem(blob.data() + position, blob.size() - position, needle.data(), needle.size());
        if (!found)
            break;
        const auto m = qint64(static_cast<const char *>(found) - blob.data());
        size_t next = size_t(m) + 1;
        if (starts.size() >= 2) {
            size_t low = 0;
            size_t high = starts.size() - 1;
            while (low < high) {
                const size_t middle = (low + high + 1) / 2;
                if (m < starts[middle])
                    high = middle - 1;
                else
                    low = middle;
            }
            if (low < starts.size() - 1 && !taken[low]) {
                taken[low] = true;
                const Entry &entry = m_entries[low];
                if (!restrictTo || entry.law == *restrictTo)
                    hits.append(LegalHit{entry.law, entry.section});
            }
            // Every later occurrence that starts inside this entry would be skipped anyway.
            if (low < starts.size() - 1)
                next = std::max(next, size_t(starts[low + 1]));
        }
        position = next;
    }
    return hits;
}

#include "legal/SearchIndex.h"

#include <QSet>

#include <cstring>

namespace {

constexpr size_t kTitleReserve = 1 << 20;
constexpr size_t kTextReserve = 1 << 24;

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

void SearchIndex::appendLowerUtf8(std::string &out, QStringView text)
{
    const QChar *p = text.data();
    const QChar *end = p + text.size();
    while (p < end) {
        const char16_t unit = p->unicode();
        if (unit < 0x80) {
            out.push_back(char(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit));
            ++p;
            continue;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && p + 1 < end && QChar::isLowSurrogate(p[1].unicode())) {
            code = QChar::surrogateToUcs4(unit, p[1].unicode());
            p += 2;
        } else {
            ++p;
        }
        // U+0130 is the one letter whose full lower-case mapping is longer than its simple one.
        if (code == 0x130) {
            out.append("i\xCC\x87");
            continue;
        }
        if (QChar::isSurrogate(code)) {
            appendUtf8(out, 0xFFFD);
            continue;
        }
        appendUtf8(out, QChar::toLower(code));
    }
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

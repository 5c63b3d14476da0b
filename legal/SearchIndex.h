#pragma once

#include "legal/CompactCorpus.h"
#include "legal/LegalHit.h"
#include "legal/LegalLaw.h"

#include <QList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GramIndex;

// The corpus's text search index: every section's lower-cased title and text, each followed by a
// line feed, in two flat byte buffers, with the offset where each section starts, and a block
// filter over each buffer that leaves most of it unscanned. Built at most once per load, on the
// first search, and never changed, so any thread may read it.
class SearchIndex final {
public:
    // Where an entry's section is in the corpus the index was made from.
    struct Entry {
        QString law;
        quint32 lawIndex = 0;
        quint32 section = 0;
    };

    explicit SearchIndex(const CompactCorpus &corpus);
    explicit SearchIndex(const QList<LegalLaw> &laws);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // Indices of the entries whose title (or text) contains the query, case-insensitively, once
    // each, in index order, at most limit of them; only entries allowed passes (all without it).
    std::vector<size_t> matches(const QString &query, bool inTitles, size_t limit,
                                const std::function<bool(size_t entry)> &allowed = {}) const;

    const std::vector<Entry> &entries() const { return m_entries; }
    const std::string &titleBlob() const { return m_titleBlob; }
    const std::string &textBlob() const { return m_textBlob; }
    const std::vector<qint64> &titleStarts() const { return m_titleStarts; }
    const std::vector<qint64> &textStarts() const { return m_textStarts; }

    // The full Unicode lower-case mapping, independent of the locale, as UTF-8; used for the
    // blobs and for the query alike.
    static void appendLowerUtf8(std::string &out, QStringView text);
    // The same mapping from valid UTF-8, byte for byte what appendLowerUtf8 makes of its UTF-16.
    static void appendLowerFromUtf8(std::string &out, std::string_view utf8);

private:
    std::vector<Entry> m_entries;
    std::string m_titleBlob;
    std::vector<qint64> m_titleStarts;
    std::string m_textBlob;
    std::vector<qint64> m_textStarts;
    std::unique_ptr<const GramIndex> m_titleGrams;
    std::unique_ptr<const GramIndex> m_textGrams;
};

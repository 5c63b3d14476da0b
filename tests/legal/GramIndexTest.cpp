// The block filter under the search: it may leave blocks out only where no occurrence can start,
// so a search through it finds exactly what a scan of the whole text finds.

#include "legal/GramIndex.h"
#include "legal/LegalCorpus.h"
#include "legal/SearchIndex.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every position where the needle starts, by a plain scan.
std::vector<size_t> occurrences(const std::string &text, const std::string &needle)
{
    std::vector<size_t> at;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1))
        at.push_back(p);
    return at;
}

bool covered(const std::vector<std::pair<size_t, size_t>> &ranges, size_t position)
{
    for (const auto &[begin, end] : ranges) {
        if (position >= begin && position < end)
            return true;
    }
    return false;
}

// Entries whose blob text holds the needle, once each, as the search did before the filter.
std::vector<size_t> scannedEntries(const std::string &blob, const std::vector<qint64> &starts, const std::string &needle)
{
    std::vector<size_t> entries;
    for (const size_t at : occurrences(blob, needle)) {
        const auto entry = size_t(std::upper_bound(starts.begin(), starts.end() - 1, qint64(at)) - starts.begin()) - 1;
        if (entries.empty() || entries.back() != entry)
            entries.push_back(entry);
    }
    return entries;
}

TEST(GramIndex, EveryOccurrenceStartsInsideACandidateRange)
{
    // Each block has a small alphabet of its own: many occurrences inside a block, and a needle
    // across an edge whose later pieces exist only in the next block.
    QRandomGenerator random(20261218);
    std::string text(GramIndex::kBlockBytes * 5 + 123, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + 4 * (i / GramIndex::kBlockBytes) + random.bounded(4));
    const GramIndex index(text);

    std::vector<std::string> needles = {"ab", "ca", "abca", std::string(7, 'a')};
    for (int i = 0; i < 200; ++i) {
        const size_t length = 2 + random.bounded(40);
        const size_t from = random.bounded(int(text.size() - length));
        needles.push_back(text.substr(from, length));
    }
    // Needles across an edge, and one longer than a block, which the filter cannot narrow.
    for (size_t edge = GramIndex::kBlockBytes; edge < text.size(); edge += GramIndex::kBlockBytes)
        needles.push_back(text.substr(edge - 3, 9));
    needles.push_back(text.substr(10, GramIndex::kBlockBytes + 1));

    for (const std::string &needle : needles) {
        const auto ranges = index.candidateStarts(needle);
        for (const size_t at : occurrences(text, needle))
            ASSERT_TRUE(covered(ranges, at)) << "needle of " << needle.size() << " bytes at " << at;
    }
}

TEST(GramIndex, LeavesOutBlocksThatCannotHoldTheNeedle)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "der betreuer vertritt den betreuten gerichtlich und aussergerichtlich. ";
    text += "ein seltenes wort: quillmarxyz.";
    const GramIndex index(text);

    const auto ranges = index.candidateStarts("quillmarxyz");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_LE(ranges[0].first, text.find("quillmarxyz"));
    EXPECT_EQ(ranges[0].second, text.size());
    EXPECT_TRUE(index.candidateStarts("zzzz").empty());
    EXPECT_TRUE(GramIndex(std::string()).candidateStarts("ab").empty());
    // One byte says too little to filter on: everything is a candidate.
    EXPECT_EQ(index.candidateStarts("q"), (std::vector<std::pair<size_t, size_t>>{{0, text.size()}}));
}

TEST(GramIndex, SearchesTheBuiltInCorpusLikeAWholeScan)
{
    LegalCorpus corpus({QString(), LegalCorpus::builtInCorpusPath()});
    const QList<LegalLaw> laws = corpus.laws();
    if (laws.isEmpty())
        GTEST_SKIP() << "the built-in corpus was made without the law documents";
    const SearchIndex index(laws);
    const char *const queries[] = {"betreuer", "1814", "freien willen", "vermögen", "quillmarxyz", "ab", "§",
                                   "ä", "gericht\n", "ung", "e", "genehmigung des betreuungsgerichts"};
    for (const bool inTitles : {true, false}) {
        const std::string &blob = inTitles ? index.titleBlob() : index.textBlob();
        const std::vector<qint64> &starts = inTitles ? index.titleStarts() : index.textStarts();
        for (const char *query : queries) {
            std::string needle;
            SearchIndex::appendLowerUtf8(needle, QString::fromUtf8(query));
            EXPECT_EQ(index.matches(QString::fromUtf8(query), inTitles, size_t(-1)), scannedEntries(blob, starts, needle))
                << query << (inTitles ? " in titles" : " in texts");
        }
    }
}

} // namespace

#include "legal/GramIndex.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

constexpr unsigned kShift = 64 - 13;
// A megabyte of text per task.
constexpr size_t kBlocksPerRun = 256;
static_assert((size_t(1) << (64 - kShift)) == GramIndex::kFilterBits);

// Pairs and triples share one filter; the top bit keeps their keys apart.
uint32_t pairBit(unsigned char a, unsigned char b)
{
    const uint64_t key = uint64_t(a) | uint64_t(b) << 8 | uint64_t(1) << 24;
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> kShift);
}

uint32_t tripleBit(unsigned char a, unsigned char b, unsigned char c)
{
    const uint64_t key = uint64_t(a) | uint64_t(b) << 8 | uint64_t(c) << 16;
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> kShift);
}

} // namespace

GramIndex::GramIndex(std::string_view text)
    : m_size(text.size()), m_blocks((text.size() + kBlockBytes - 1) / kBlockBytes), m_bits(m_blocks * kWords, 0)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    const auto set = [](uint64_t *words, uint32_t bit) { words[bit >> 6] |= uint64_t(1) << (bit & 63); };
    const auto fill = [&](size_t block) {
        uint64_t *words = m_bits.data() + block * kWords;
        const size_t begin = block * kBlockBytes;
        const size_t end = std::min(size, begin + kBlockBytes);
        // A piece that starts in this block belongs to it even where it reaches into the next.
        const size_t full = std::min(end, size >= 2 ? size - 2 : 0);
        size_t p = begin;
        for (; p < full; ++p) {
            set(words, pairBit(bytes[p], bytes[p + 1]));
            set(words, tripleBit(bytes[p], bytes[p + 1], bytes[p + 2]));
        }
        for (; p + 1 < std::min(end + 1, size); ++p)
            set(words, pairBit(bytes[p], bytes[p + 1]));
    };
    // Blocks own disjoint words and allocate nothing, so runs of them fill on the pool at once.
    std::vector<size_t> runs;
    for (size_t block = 0; block < m_blocks; block += kBlocksPerRun)
        runs.push_back(block);
    QtConcurrent::blockingMap(runs, [&](size_t first) {
        for (size_t block = first; block < std::min(m_blocks, first + kBlocksPerRun); ++block)
            fill(block);
    });
}

std::vector<std::pair<size_t, size_t>> GramIndex::candidateStarts(std::string_view needle) const
{
    std::vector<std::pair<size_t, size_t>> ranges;
    if (m_size == 0)
        return ranges;
    if (needle.size() < 2 || needle.size() > kBlockBytes) {
        ranges.emplace_back(0, m_size);
        return ranges;
    }
    const auto *n = reinterpret_cast<const unsigned char *>(needle.data());
    // An occurrence starting in block b has its first piece in b; every later piece starts within
    // the needle's length after it, so in b or b + 1 (a needle is at most one block long).
    const uint32_t first = needle.size() == 2 ? pairBit(n[0], n[1]) : tripleBit(n[0], n[1], n[2]);
    std::vector<uint32_t> later;
    for (size_t i = 1; i + 2 < needle.size(); ++i)
        later.push_back(tripleBit(n[i], n[i + 1], n[i + 2]));
    for (size_t block = 0; block < m_blocks; ++block) {
        if (!has(block, first))
            continue;
        bool possible = true;
        for (const uint32_t bit : later) {
            if (!has(block, bit) && !(block + 1 < m_blocks && has(block + 1, bit))) {
                possible = false;
                break;
            }
        }
        if (!possible)
            continue;
        const size_t begin = block * kBlockBytes;
        const size_t end = std::min(m_size, begin + kBlockBytes);
        if (!ranges.empty() && ranges.back().second == begin)
            ranges.back().second = end;
        else
            ranges.emplace_back(begin, end);
    }
    return ranges;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// Which stretches of a search text may hold a needle. The text is cut into blocks of kBlockBytes;
// each block keeps a bit filter of the byte pairs and triples that start in it. A block whose
// filter lacks one of the needle's pieces cannot hold an occurrence starting in it, so a search
// scans only the blocks left: the same matches as a scan of the whole text, found in a fraction
// of its time. Built once, never changed, so any thread may read it.
class GramIndex final {
public:
    static constexpr size_t kBlockBytes = 4096;
    static constexpr size_t kFilterBits = 8192;

    explicit GramIndex(std::string_view text);

    // Ranges [begin, end) of positions where an occurrence of the needle may start, in order and
    // disjoint. The whole text when the filter cannot tell (a needle shorter than two bytes or
    // longer than a block).
    std::vector<std::pair<size_t, size_t>> candidateStarts(std::string_view needle) const;

private:
    static constexpr size_t kWords = kFilterBits / 64;

    bool has(size_t block, uint32_t bit) const
    {
        return (m_bits[block * kWords + (bit >> 6)] >> (bit & 63)) & 1;
    }

    size_t m_size = 0;
    size_t m_blocks = 0;
    std::vector<uint64_t> m_bits;
};

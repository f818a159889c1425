// Package-merge code lengths and canonical code assignment.
#include "handlers/codecs/deflate64/HuffmanCodeBuilder.h"

#include <algorithm>
#include <cassert>

namespace Deflate64 {

void CHuffmanCodeBuilder::BuildLengths(std::span<const std::uint32_t> frequencies, unsigned maxBits,
                                       std::span<std::uint8_t> lengths)
{
    assert(frequencies.size() == lengths.size() && frequencies.size() <= kMaxSymbols);
    assert(maxBits >= 1 && maxBits <= kMaxCodeBits && (std::size_t { 1 } << maxBits) >= frequencies.size());
    std::fill(lengths.begin(), lengths.end(), 0);

    std::size_t used = 0;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        if (frequencies[symbol] != 0)
            m_sorted[used++] = static_cast<std::uint16_t>(symbol);
    }
    if (used < 2) {
        // One code of one bit would be incomplete; add a second, unused one.
        std::uint16_t const first = used == 1 ? m_sorted[0] : 0;
        lengths[first] = 1;
        lengths[first == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(m_sorted.begin(), m_sorted.begin() + static_cast<std::ptrdiff_t>(used), [&](std::uint16_t a, std::uint16_t b) {
        return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b;
    });

    // List d (0-based: depth d + 1) merges the leaves with the pairs of list
    // d + 1; the deepest list holds the leaves alone.
    unsigned const deepest = maxBits - 1;
    for (std::size_t i = 0; i < used; ++i)
        m_lists[deepest][i] = { frequencies[m_sorted[i]], true };
    m_listSizes[deepest] = used;
    for (unsigned d = deepest; d-- > 0;) {
        auto const& deeper = m_lists[d + 1];
        std::size_t const packages = m_listSizes[d + 1] / 2;
        auto& list = m_lists[d];
        std::size_t leaf = 0, package = 0, size = 0;
        while (leaf < used || package < packages) {
            std::uint64_t const packageWeight = package < packages ? deeper[2 * package].weight + deeper[2 * package + 1].weight : 0;
            if (leaf < used && (package == packages || frequencies[m_sorted[leaf]] <= packageWeight)) {
                list[size++] = { frequencies[m_sorted[leaf]], true };
                ++leaf;
            } else {
                list[size++] = { packageWeight, false };
                ++package;
            }
        }
        m_listSizes[d] = size;
    }

    // The first 2n - 2 items of the top list make the code. A leaf among the
    // chosen items of a list adds one bit to its symbol's length (leaves appear
    // in order, so the chosen ones are the lightest); each chosen package
    // chooses two items of the next deeper list.
    std::size_t chosen = 2 * used - 2;
    for (unsigned d = 0; d <= deepest && chosen != 0; ++d) {
        assert(chosen <= m_listSizes[d]);
        std::size_t leaves = 0;
        for (std::size_t i = 0; i < chosen; ++i)
            leaves += m_lists[d][i].leaf ? 1 : 0;
        for (std::size_t i = 0; i < leaves; ++i)
            ++lengths[m_sorted[i]];
        chosen = 2 * (chosen - leaves);
    }
}

void CHuffmanCodeBuilder::AssignCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes)
{
    assert(codes.size() >= lengths.size());
    std::array<unsigned, kMaxCodeBits + 1> count {};
    for (auto const length : lengths)
        ++count[length];
    count[0] = 0;
    std::array<unsigned, kMaxCodeBits + 1> next {};
    for (unsigned bits = 1, code = 0; bits <= kMaxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        unsigned const length = lengths[symbol];
        if (length == 0) {
            codes[symbol] = 0;
            continue;
        }
        unsigned code = next[length]++;
        unsigned reversed = 0;
        for (unsigned i = 0; i < length; ++i, code >>= 1)
            reversed = (reversed << 1) | (code & 1);
        codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
}

}

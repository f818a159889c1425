// The literals and matches chosen for the block being built, with the symbol
// frequencies the block's Huffman codes are made from.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace Deflate64 {

struct SBlockSymbol {
    std::uint32_t literalOrLength; // the byte when distance is 0, else the match length
    std::uint32_t distance;
};

class CBlockSymbols {
public:
    explicit CBlockSymbols(std::size_t capacity)
        : m_symbols(capacity)
    {
        Clear();
    }

    void Clear()
    {
        m_count = 0;
        m_rawBytes = 0;
        m_litLenFrequencies.fill(0);
        m_distanceFrequencies.fill(0);
    }

    void AddLiteral(std::uint8_t byte)
    {
        assert(m_count < m_symbols.size());
        m_symbols[m_count++] = { byte, 0 };
        ++m_litLenFrequencies[byte];
        ++m_rawBytes;
    }

    void AddMatch(std::uint32_t length, std::uint32_t distance)
    {
        assert(m_count < m_symbols.size());
        assert(length >= kMinMatch && length <= kMaxMatch && distance >= 1 && distance <= kWindowSize);
        m_symbols[m_count++] = { length, distance };
        ++m_litLenFrequencies[kFirstLengthSymbol + LengthSymbolIndex(length)];
        ++m_distanceFrequencies[DistanceSymbol(distance)];
        m_rawBytes += length;
    }

    bool Full() const { return m_count == m_symbols.size(); }
    bool Empty() const { return m_count == 0; }
    std::size_t Count() const { return m_count; }
    SBlockSymbol const* begin() const { return m_symbols.data(); }
    SBlockSymbol const* end() const { return m_symbols.data() + m_count; }
    // Input bytes the symbols stand for.
    std::uint64_t RawBytes() const { return m_rawBytes; }

    std::array<std::uint32_t, kNumLitLenSymbols> const& LitLenFrequencies() const { return m_litLenFrequencies; }
    std::array<std::uint32_t, kNumDistanceSymbols> const& DistanceFrequencies() const { return m_distanceFrequencies; }

private:
    std::vector<SBlockSymbol> m_symbols;
    std::size_t m_count { 0 };
    std::uint64_t m_rawBytes { 0 };
    std::array<std::uint32_t, kNumLitLenSymbols> m_litLenFrequencies {};
    std::array<std::uint32_t, kNumDistanceSymbols> m_distanceFrequencies {};
};

}

// The literals and matches parsed since the last block was written, kept in
// chunks of kChunkSymbols with the symbol counts of each chunk, so that blocks
// can be cut at chunk boundaries where the statistics change and each block's
// Huffman codes can be made from the counts of its chunks.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace Deflate64 {

struct SBlockSymbol {
    std::uint32_t literalOrLength; // the byte when distance is 0, else the match length
    std::uint32_t distance;
};

// How often each symbol occurs in some stretch of symbols, and how many input
// bytes the stretch stands for.
struct SSymbolStatistics {
    std::array<std::uint32_t, kNumLitLenSymbols> litLen {};
    std::array<std::uint32_t, kNumDistanceSymbols> distance {};
    std::uint64_t rawBytes { 0 };

    SSymbolStatistics& operator+=(SSymbolStatistics const& other)
    {
        for (std::size_t i = 0; i < litLen.size(); ++i)
            litLen[i] += other.litLen[i];
        for (std::size_t i = 0; i < distance.size(); ++i)
            distance[i] += other.distance[i];
        rawBytes += other.rawBytes;
        return *this;
    }
};

class CBlockSymbols {
public:
    static constexpr std::size_t kChunkSymbols = 2048;

    explicit CBlockSymbols(std::size_t chunks)
        : m_symbols(chunks * kChunkSymbols)
        , m_chunks(chunks)
    {
    }

    void Clear()
    {
        for (std::size_t i = 0; i < ChunkCount(); ++i)
            m_chunks[i] = {};
        m_count = 0;
    }

    void AddLiteral(std::uint8_t byte)
    {
        assert(m_count < m_symbols.size());
        SSymbolStatistics& chunk = m_chunks[m_count / kChunkSymbols];
        m_symbols[m_count++] = { byte, 0 };
        ++chunk.litLen[byte];
        ++chunk.rawBytes;
    }

    void AddMatch(std::uint32_t length, std::uint32_t distance)
    {
        assert(m_count < m_symbols.size());
        assert(length >= kMinMatch && length <= kMaxMatch && distance >= 1 && distance <= kWindowSize);
        SSymbolStatistics& chunk = m_chunks[m_count / kChunkSymbols];
        m_symbols[m_count++] = { length, distance };
        ++chunk.litLen[kFirstLengthSymbol + LengthSymbolIndex(length)];
        ++chunk.distance[DistanceSymbol(distance)];
        chunk.rawBytes += length;
    }

    bool Full() const { return m_count == m_symbols.size(); }
    bool Empty() const { return m_count == 0; }
    // Chunks holding symbols; the last one may be partly filled.
    std::size_t ChunkCount() const { return (m_count + kChunkSymbols - 1) / kChunkSymbols; }
    SSymbolStatistics const& ChunkStatistics(std::size_t chunk) const { return m_chunks[chunk]; }
    // The symbols of chunks [first, first + count).
    std::span<const SBlockSymbol> Symbols(std::size_t first, std::size_t count) const
    {
        std::size_t const begin = first * kChunkSymbols;
        std::size_t const end = std::min(m_count, (first + count) * kChunkSymbols);
        return std::span<const SBlockSymbol>(m_symbols).subspan(begin, end - begin);
    }

private:
    std::vector<SBlockSymbol> m_symbols;
    std::vector<SSymbolStatistics> m_chunks;
    std::size_t m_count { 0 };
};

}

// Block cutting by estimated cost.
#include "handlers/codecs/deflate64/BlockSplitter.h"

#include <array>
#include <bit>
#include <cmath>

namespace Deflate64 {

namespace {

// A dynamic header's fixed fields and code-length code, and about what each
// used symbol adds to it (its run-length coded code length).
constexpr double kHeaderBits = 5 + 5 + 4 + 19 * 3;
constexpr double kHeaderBitsPerSymbol = 4;

// log2 of a positive count, to about 0.01: the exponent plus a table for the
// next eight bits. std::log2 made the estimate a third of the time of level 1.
float Log2(std::uint32_t value)
{
    static std::array<float, 256> const kFraction = [] {
        std::array<float, 256> fraction {};
        for (unsigned i = 0; i < 256; ++i)
            fraction[i] = static_cast<float>(std::log2(1.0 + i / 256.0));
        return fraction;
    }();
    int const exponent = std::bit_width(value) - 1;
    std::uint32_t const top = exponent >= 8 ? value >> (exponent - 8) : value << (8 - exponent);
    return static_cast<float>(exponent) + kFraction[top - 256];
}

template<std::size_t N>
double EntropyBits(std::array<std::uint32_t, N> const& counts, std::uint32_t extraCount, double& usedSymbols)
{
    std::uint32_t total = extraCount;
    for (auto const count : counts)
        total += count;
    if (total == 0)
        return 0;
    // Sum of count * log2(total / count) = total * log2(total) - sum of count * log2(count).
    double sum = extraCount != 0 ? extraCount * Log2(extraCount) : 0;
    for (auto const count : counts) {
        if (count != 0) {
            sum += count * Log2(count);
            ++usedSymbols;
        }
    }
    return total * Log2(total) - sum;
}

}

double CBlockSplitter::EstimateBits(SSymbolStatistics const& statistics)
{
    double used = 1; // end of block
    double bits = EntropyBits(statistics.litLen, 1, used) + EntropyBits(statistics.distance, 0, used);
    for (unsigned i = 0; i < kNumLengthSymbols; ++i)
        bits += static_cast<double>(statistics.litLen[kFirstLengthSymbol + i]) * kLengthExtraBits[i];
    for (unsigned i = 0; i < kNumDistanceSymbols; ++i)
        bits += static_cast<double>(statistics.distance[i]) * kDistanceExtraBits[i];
    return bits + kHeaderBits + kHeaderBitsPerSymbol * used;
}

std::size_t CBlockSplitter::NextBlockChunks(CBlockSymbols const& symbols, std::size_t firstChunk)
{
    std::size_t const end = symbols.ChunkCount();
    SSymbolStatistics block = symbols.ChunkStatistics(firstChunk);
    double blockBits = EstimateBits(block);
    std::size_t chunk = firstChunk + 1;
    for (; chunk < end; ++chunk) {
        SSymbolStatistics const& next = symbols.ChunkStatistics(chunk);
        SSymbolStatistics merged = block;
        merged += next;
        double const mergedBits = EstimateBits(merged);
        if (mergedBits > blockBits + EstimateBits(next))
            break;
        block = merged;
        blockBits = mergedBits;
    }
    return chunk - firstChunk;
}

}

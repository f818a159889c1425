// Length-limited Huffman codes for the encoder.
//
// Code lengths come from the package-merge algorithm (Larmore and Hirschberg),
// which gives the optimal lengths under a maximum length: Deflate allows 15 bits
// for literal/length and distance codes and 7 for the code-length code. Every
// code built here has at least two codes and is complete, because some
// decoders reject a lone code or an incomplete set.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <array>
#include <cstdint>
#include <span>

namespace Deflate64 {

class CHuffmanCodeBuilder {
public:
    // Fills lengths (same size as frequencies) with optimal code lengths of at
    // most maxBits. Symbols of frequency zero get length zero, except that when
    // fewer than two symbols are used, one or two of them get length one so that
    // the code is complete.
    void BuildLengths(std::span<const std::uint32_t> frequencies, unsigned maxBits, std::span<std::uint8_t> lengths);

    // Canonical codes for the lengths (RFC 1951 section 3.2.2), bit-reversed so
    // that they can be written least significant bit first.
    static void AssignCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

private:
    static constexpr std::size_t kMaxSymbols = kNumLitLenSymbols;

    // One item of a package-merge list: its weight, and whether it is a leaf
    // (a symbol) rather than a package of two items of the next deeper list.
    struct SItem {
        std::uint64_t weight;
        bool leaf;
    };

    std::array<std::uint16_t, kMaxSymbols> m_sorted {};
    std::array<std::array<SItem, 2 * kMaxSymbols>, kMaxCodeBits> m_lists {};
    std::array<std::size_t, kMaxCodeBits> m_listSizes {};
};

}

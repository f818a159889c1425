// Writes the symbols of one block as whichever block type comes out smallest:
// dynamic Huffman, fixed Huffman or stored (RFC 1951 section 3.2.3).
//
// Costs are counted exactly in bits before anything is written, so the choice
// is the true minimum for the block, and the size of a written block never
// exceeds the bound MaxBlockBytes() gives for its symbol count.
#pragma once

#include "handlers/codecs/deflate64/BitWriter.h"
#include "handlers/codecs/deflate64/BlockSymbols.h"
#include "handlers/codecs/deflate64/Deflate64Format.h"
#include "handlers/codecs/deflate64/HuffmanCodeBuilder.h"

#include <array>
#include <cstdint>
#include <span>

namespace Deflate64 {

enum class EFinalBlock : std::uint8_t {
    No,
    Yes,
};

class CBlockWriter {
public:
    CBlockWriter();

    // statistics are those of symbols; raw holds the statistics.rawBytes input
    // bytes the block stands for, or is null when they are no longer at hand
    // (then no stored block is written).
    void WriteBlock(CBitWriter& out, std::span<const SBlockSymbol> symbols, SSymbolStatistics const& statistics,
                    const std::uint8_t* raw, EFinalBlock final);

    // Most bytes WriteBlock() adds for a block of up to symbolCount symbols.
    static std::size_t MaxBlockBytes(std::size_t symbolCount);

private:
    struct SCodeLengthSymbol {
        std::uint8_t symbol;
        std::uint8_t extra;
    };

    struct SCode {
        std::array<std::uint8_t, kNumLitLenSymbols> litLenLengths {};
        std::array<std::uint16_t, kNumLitLenSymbols> litLenCodes {};
        std::array<std::uint8_t, kNumDistanceSymbols> distanceLengths {};
        std::array<std::uint16_t, kNumDistanceSymbols> distanceCodes {};
    };

    void BuildDynamicCode(SSymbolStatistics const& statistics);
    void EncodeCodeLengths();
    std::uint64_t DynamicHeaderBits() const;
    static std::uint64_t SymbolBits(SSymbolStatistics const& statistics, SCode const& code);
    static std::uint64_t StoredBits(std::uint64_t rawBytes, unsigned partialBits);
    void WriteDynamicHeader(CBitWriter& out) const;
    static void WriteSymbols(CBitWriter& out, std::span<const SBlockSymbol> symbols, SCode const& code);
    static void WriteStored(CBitWriter& out, const std::uint8_t* raw, std::uint64_t size, EFinalBlock final);

    CHuffmanCodeBuilder m_builder;
    SCode m_fixed;
    SCode m_dynamic;
    unsigned m_numLitLen { 0 };
    unsigned m_numDistance { 0 };
    unsigned m_numCodeLengthCodes { 0 };
    std::array<SCodeLengthSymbol, kNumLitLenSymbols + kNumDistanceSymbols> m_codeLengthSymbols {};
    std::size_t m_numCodeLengthSymbols { 0 };
    std::array<std::uint8_t, kNumCodeLengthSymbols> m_codeLengthLengths {};
    std::array<std::uint16_t, kNumCodeLengthSymbols> m_codeLengthCodes {};
};

}

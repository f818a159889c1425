// Block type choice, dynamic code headers and symbol output.
#include "handlers/codecs/deflate64/BlockWriter.h"

#include <algorithm>

namespace Deflate64 {

namespace {

// The symbol mappings must agree with the base/extra-bit tables at every
// length and at the distance boundaries.
constexpr bool LengthSymbolsAgree()
{
    // Each length from kMinMatch up to kDeflateMaxMatch - 1 must map below the last length symbol
    // and lie within its symbol's base plus extra-bit range.
    for (std::uint32_t length = kMinMatch; length < kDeflateMaxMatch; ++length) {
        unsigned const index = LengthSymbolIndex(length);
        if (index >= kNumLengthSymbols - 1 || length < kLengthBase[index]
            || length - kLengthBase[index] >= (1u << kLengthExtraBits[index]))
            return false;
    }
    // The last two length symbols are reached only at their exact boundaries: 257 maps to the
    // next-to-last, and both 258 and kMaxMatch map to the last.
    return LengthSymbolIndex(257) == kNumLengthSymbols - 2 && LengthSymbolIndex(258) == kNumLengthSymbols - 1
        && LengthSymbolIndex(kMaxMatch) == kNumLengthSymbols - 1;
}
constexpr bool DistanceSymbolsAgree()
{
    for (unsigned symbol = 0; symbol < kNumDistanceSymbols; ++symbol) {
        std::uint32_t const first = kDistanceBase[symbol];
        // Last distance a symbol covers: a base of 5 with 1 extra bit gives 5 + 2 - 1 = 6, and
        // both 5 and 6 must map back to that symbol.
        std::uint32_t const last = first + (1u << kDistanceExtraBits[symbol]) - 1;
        if (DistanceSymbol(first) != symbol || DistanceSymbol(last) != symbol)
            return false;
    }
    return true;
}
// Checked at compile time, so WriteSymbols can trust the symbol index and the extra-bit field for
// any length or distance.
static_assert(LengthSymbolsAgree());
static_assert(DistanceSymbolsAgree());

// Code-length symbols 0 to 15 are plain lengths; the three repeat symbols after them carry 2, 3
// and 7 extra bits.
constexpr std::array<std::uint8_t, kNumCodeLengthSymbols> kCodeLengthExtraBits {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7
};

// Most code lengths one code-length symbol repeats.
constexpr unsigned kMaxRepeatPrevious = 6;
// A zero run of 3 to 10 uses the short symbol with extra 0 to 7; 11 to 138 uses the long symbol
// with extra 0 to 127, which fit their 3 and 7 bits.
constexpr unsigned kMaxShortZeroRun = 10;
constexpr unsigned kMaxLongZeroRun = 138;

}

CBlockWriter::CBlockWriter()
{
    // The fixed code is built once here and reused for every block; only m_dynamic is rebuilt per
    // block.
    for (unsigned symbol = 0; symbol < kNumLitLenSymbols; ++symbol)
        m_fixed.litLenLengths[symbol] = static_cast<std::uint8_t>(FixedLitLenCodeBits(symbol));
    m_fixed.distanceLengths.fill(kFixedDistanceCodeBits);
    CHuffmanCodeBuilder::AssignCodes(m_fixed.litLenLengths, m_fixed.litLenCodes);
    CHuffmanCodeBuilder::AssignCodes(m_fixed.distanceLengths, m_fixed.distanceCodes);
}

// Eight bytes per symbol is 64 bits, above the 60-bit longest symbol; the 1024 bytes cover the
// header, end-of-block and padding.
std::size_t CBlockWriter::MaxBlockBytes(std::size_t symbolCount)
{
    // A dynamic block header takes under 600 bytes, and one symbol at most
    // 15 + 16 + 15 + 14 bits; the smallest choice is never above that.
    return symbolCount * 8 + 1024;
}

void CBlockWriter::BuildDynamicCode(SSymbolStatistics const& statistics)
{
    std::array<std::uint32_t, kNumLitLenSymbols> litLen = statistics.litLen;
    // End-of-block is written in every block, so it needs a code even when the statistics never
    // counted it; the copy leaves the caller's statistics untouched.
    litLen[kEndOfBlock] = 1;
    // 286 and 287 never occur, so the code is built over the usable symbols only.
    m_builder.BuildLengths(std::span(litLen).first(kNumUsableLitLenSymbols), kMaxCodeBits,
                           std::span(m_dynamic.litLenLengths).first(kNumUsableLitLenSymbols));
    m_dynamic.litLenLengths[286] = m_dynamic.litLenLengths[287] = 0;
    m_builder.BuildLengths(statistics.distance, kMaxCodeBits, m_dynamic.distanceLengths);
    CHuffmanCodeBuilder::AssignCodes(m_dynamic.litLenLengths, m_dynamic.litLenCodes);
    CHuffmanCodeBuilder::AssignCodes(m_dynamic.distanceLengths, m_dynamic.distanceCodes);

    m_numLitLen = kNumUsableLitLenSymbols;
    // Trailing unused codes are trimmed, down to the 257 and 1 that the 5-bit HLIT and HDIST
    // fields can express as zero.
    while (m_numLitLen > kFirstLengthSymbol && m_dynamic.litLenLengths[m_numLitLen - 1] == 0)
        --m_numLitLen;
    m_numDistance = kNumDistanceSymbols;
    while (m_numDistance > 1 && m_dynamic.distanceLengths[m_numDistance - 1] == 0)
        --m_numDistance;
    // The run-length pass needs the trimmed counts, so it must come after the trimming.
    EncodeCodeLengths();
}

// Run-length codes the literal/length and distance code lengths as one
// sequence, which RFC 1951 section 3.2.7 allows runs to cross.
void CBlockWriter::EncodeCodeLengths()
{
    // Both lists are joined into one buffer so that a run can span the boundary between them.
    std::array<std::uint8_t, kNumLitLenSymbols + kNumDistanceSymbols> lengths {};
    std::copy_n(m_dynamic.litLenLengths.begin(), m_numLitLen, lengths.begin());
    std::copy_n(m_dynamic.distanceLengths.begin(), m_numDistance, lengths.begin() + m_numLitLen);
    unsigned const total = m_numLitLen + m_numDistance;

    m_numCodeLengthSymbols = 0;
    auto emit = [&](unsigned symbol, unsigned extra) {
        m_codeLengthSymbols[m_numCodeLengthSymbols++] = { static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extra) };
    };
    for (unsigned i = 0; i < total;) {
        std::uint8_t const value = lengths[i];
        unsigned run = 1;
        // The run is the longest stretch of equal lengths from i onwards.
        while (i + run < total && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            // Example: 140 zeros give a long repeat of 138 (extra 127), and the 2 zeros left fall
            // through to plain symbols below.
            while (run > kMaxShortZeroRun) {
                unsigned const count = std::min(run, kMaxLongZeroRun);
                emit(kRepeatZeroLong, count - 11);
                run -= count;
            }
            if (run >= 3) {
                emit(kRepeatZeroShort, run - 3);
                run = 0;
            }
        } else {
            // A repeat-previous symbol needs a length sent before it, so one copy goes out
            // plainly. A run of nine 8s gives 8, a repeat of 6 (extra 3), then 8, 8.
            emit(value, 0);
            --run;
            while (run >= 3) {
                unsigned const count = std::min(run, kMaxRepeatPrevious);
                emit(kRepeatPrevious, count - 3);
                run -= count;
            }
        }
        // A remainder under 3 is sent as plain length symbols.
        for (; run > 0; --run)
            emit(value, 0);
    }

    std::array<std::uint32_t, kNumCodeLengthSymbols> frequencies {};
    for (std::size_t i = 0; i < m_numCodeLengthSymbols; ++i)
        ++frequencies[m_codeLengthSymbols[i].symbol];
    // The code-length code gets its own Huffman code, built from how often each run symbol was
    // used.
    m_builder.BuildLengths(frequencies, kMaxCodeLengthCodeBits, m_codeLengthLengths);
    CHuffmanCodeBuilder::AssignCodes(m_codeLengthLengths, m_codeLengthCodes);
    m_numCodeLengthCodes = kNumCodeLengthSymbols;
    // Trailing zero lengths in transmission order are dropped, down to the HCLEN minimum of 4.
    while (m_numCodeLengthCodes > 4 && m_codeLengthLengths[kCodeLengthOrder[m_numCodeLengthCodes - 1]] == 0)
        --m_numCodeLengthCodes;
}

std::uint64_t CBlockWriter::DynamicHeaderBits() const
{
    // HLIT, HDIST and HCLEN take 5, 5 and 4 bits, and each code-length code length takes 3 bits;
    // each run symbol then adds its code and its extra bits.
    std::uint64_t bits = 5 + 5 + 4 + 3 * m_numCodeLengthCodes;
    for (std::size_t i = 0; i < m_numCodeLengthSymbols; ++i) {
        unsigned const symbol = m_codeLengthSymbols[i].symbol;
        bits += m_codeLengthLengths[symbol] + kCodeLengthExtraBits[symbol];
    }
    return bits;
}

std::uint64_t CBlockWriter::SymbolBits(SSymbolStatistics const& statistics, SCode const& code)
{
    auto const& litLen = statistics.litLen;
    auto const& distances = statistics.distance;
    // End-of-block is counted once here, matching the single one WriteSymbols emits after the
    // symbols.
    std::uint64_t bits = code.litLenLengths[kEndOfBlock];
    for (unsigned symbol = 0; symbol < kNumUsableLitLenSymbols; ++symbol) {
        // Length symbols add their extra bits per occurrence; literals have none.
        unsigned const extra = symbol >= kFirstLengthSymbol ? kLengthExtraBits[symbol - kFirstLengthSymbol] : 0;
        bits += std::uint64_t { litLen[symbol] } * (code.litLenLengths[symbol] + extra);
    }
    for (unsigned symbol = 0; symbol < kNumDistanceSymbols; ++symbol)
        bits += std::uint64_t { distances[symbol] } * (code.distanceLengths[symbol] + kDistanceExtraBits[symbol]);
    return bits;
}

// Stored blocks hold at most 65535 bytes each; every one has a 3-bit header,
// padding to a byte boundary and LEN/NLEN.
std::uint64_t CBlockWriter::StoredBits(std::uint64_t rawBytes, unsigned partialBits)
{
    // A 70000-byte block needs two pieces; an empty block still costs one empty stored block, as
    // WriteStored writes one.
    std::uint64_t const pieces = rawBytes == 0 ? 1 : (rawBytes + kMaxStoredBlock - 1) / kMaxStoredBlock;
    // partialBits are the bits already in the current output byte. After the 3-bit header it pads
    // to a byte: 0 gives 5 padding bits, and 5 gives none.
    unsigned const firstPadding = (8 - (partialBits + 3) % 8) % 8;
    // Each later piece starts byte-aligned, so its 3-bit header is followed by exactly 5 padding
    // bits.
    return 8 * rawBytes + pieces * (3 + 32) + firstPadding + (pieces - 1) * 5;
}

void CBlockWriter::WriteBlock(CBitWriter& out, std::span<const SBlockSymbol> symbols, SSymbolStatistics const& statistics,
                              const std::uint8_t* raw, EFinalBlock final)
{
    BuildDynamicCode(statistics);
    std::uint64_t const dynamicBits = DynamicHeaderBits() + SymbolBits(statistics, m_dynamic);
    std::uint64_t const fixedBits = SymbolBits(statistics, m_fixed);
    // Without raw bytes the stored cost is UINT64_MAX, so a stored block can never win.
    std::uint64_t const storedBits = raw ? StoredBits(statistics.rawBytes, out.PartialBits()) : UINT64_MAX;

    // Ties go to stored, and between dynamic and fixed to fixed, since dynamic must be strictly
    // smaller.
    if (storedBits <= dynamicBits && storedBits <= fixedBits) {
        WriteStored(out, raw, statistics.rawBytes, final);
        return;
    }
    bool const dynamic = dynamicBits < fixedBits;
    out.AddBits(final == EFinalBlock::Yes ? 1 : 0, 1);
    out.AddBits(dynamic ? kBlockDynamic : kBlockFixed, 2);
    if (dynamic)
        WriteDynamicHeader(out);
    WriteSymbols(out, symbols, dynamic ? m_dynamic : m_fixed);
}

void CBlockWriter::WriteDynamicHeader(CBitWriter& out) const
{
    // The counts are sent biased by their minimums: 257, 1 and 4.
    out.AddBits(m_numLitLen - 257, 5);
    out.AddBits(m_numDistance - 1, 5);
    out.AddBits(m_numCodeLengthCodes - 4, 4);
    // The 3-bit lengths follow kCodeLengthOrder, which is why the trimming above tests that order.
    for (unsigned i = 0; i < m_numCodeLengthCodes; ++i)
        out.AddBits(m_codeLengthLengths[kCodeLengthOrder[i]], 3);
    for (std::size_t i = 0; i < m_numCodeLengthSymbols; ++i) {
        SCodeLengthSymbol const item = m_codeLengthSymbols[i];
        out.AddBits(m_codeLengthCodes[item.symbol], m_codeLengthLengths[item.symbol]);
        if (kCodeLengthExtraBits[item.symbol] != 0)
            out.AddBits(item.extra, kCodeLengthExtraBits[item.symbol]);
    }
}

void CBlockWriter::WriteSymbols(CBitWriter& out, std::span<const SBlockSymbol> symbols, SCode const& code)
{
    for (SBlockSymbol const& item : symbols) {
        // Distance zero marks a literal, whose byte value is its own literal/length symbol.
        if (item.distance == 0) {
            out.AddBits(code.litLenCodes[item.literalOrLength], code.litLenLengths[item.literalOrLength]);
            continue;
        }
        // Code and extra bits go out together: at most 15 + 16 and 15 + 14 bits.
        unsigned const lengthIndex = LengthSymbolIndex(item.literalOrLength);
        unsigned const lengthSymbol = kFirstLengthSymbol + lengthIndex;
        unsigned const lengthBits = code.litLenLengths[lengthSymbol];
        // Extra bits hold the offset from the symbol's base. With a base of 13 and 1 extra bit,
        // length 14 sends the code followed by the bit 1.
        std::uint32_t const lengthExtra = item.literalOrLength - kLengthBase[lengthIndex];
        // The extra bits sit above the code in one value, so a single AddBits writes both.
        out.AddBits(code.litLenCodes[lengthSymbol] | (lengthExtra << lengthBits), lengthBits + kLengthExtraBits[lengthIndex]);

        unsigned const distanceSymbol = DistanceSymbol(item.distance);
        unsigned const distanceBits = code.distanceLengths[distanceSymbol];
        std::uint32_t const distanceExtra = item.distance - kDistanceBase[distanceSymbol];
        out.AddBits(code.distanceCodes[distanceSymbol] | (distanceExtra << distanceBits),
                    distanceBits + kDistanceExtraBits[distanceSymbol]);
    }
    // End-of-block closes every Huffman block; its code comes from the same table as the symbols.
    out.AddBits(code.litLenCodes[kEndOfBlock], code.litLenLengths[kEndOfBlock]);
}

void CBlockWriter::WriteStored(CBitWriter& out, const std::uint8_t* raw, std::uint64_t size, EFinalBlock final)
{
    // do-while writes one empty stored block even for zero bytes, matching StoredBits.
    do {
        auto const piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kMaxStoredBlock));
        size -= piece;
        // Only the last piece carries the final-block bit. For example, 70000 bytes go out as
        // 65535 and then 4465, and only the second is marked final.
        out.AddBits(final == EFinalBlock::Yes && size == 0 ? 1 : 0, 1);
        out.AddBits(kBlockStored, 2);
        // LEN must start on a byte boundary, so the padding comes after the 3-bit header.
        out.AlignToByte();
        out.AddBits(piece, 16);
        // NLEN is the one's complement of LEN in 16 bits, which the decoder checks against LEN.
        out.AddBits(~piece & 0xFFFF, 16);
        out.AddBytes(raw, piece);
        raw += piece;
    } while (size != 0);
}

}

// Lookup table that turns the next bits of a Deflate stream into a symbol.
//
// The table is built from a list of code lengths (the canonical code of RFC 1951
// section 3.2.2). A root table indexed by the next kRootBits bits answers every
// code of up to that length in one lookup; longer codes go through a second-level
// table linked from the root entry. Each entry carries what the decoder needs
// next (literal byte, length or distance base and its extra-bit count), so the
// decoding loops never go back to the symbol number.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Deflate64 {

enum class EEntryKind : std::uint8_t {
    Literal,    // value = the byte
    Length,     // value = length base
    EndOfBlock,
    Distance,   // value = distance base
    CodeLength, // value = code-length symbol 0..18
    SubTable,   // value = index of the second-level table, extraBits = its index bits
    Invalid,    // no code leads here, or the symbol is not defined for the variant
};

struct SDecodeEntry {
    std::uint16_t value;
    std::uint8_t codeBits;  // bits of the code, counted from the start of the code
    std::uint8_t extraBits; // extra bits that follow the code
    EEntryKind kind;
};

// What a symbol means once decoded; the table builder copies it into the entries.
struct SSymbolMeaning {
    std::uint16_t value;
    std::uint8_t extraBits;
    EEntryKind kind;
};

// Which incomplete codes are accepted. RFC 1951 leaves this open; like zlib we
// take a distance or literal/length code with one single one-bit code (and a
// distance code with no codes at all), and nothing else.
enum class EIncompleteCodes : std::uint8_t {
    Reject,
    AllowSingleCode,
};

class CHuffmanDecodeTable {
public:
    // rootBits: index bits of the first-level table; maxCodeBits: the longest code
    // allowed; maxSymbols: the most symbols Build will be given.
    CHuffmanDecodeTable(unsigned rootBits, unsigned maxCodeBits, unsigned maxSymbols);

    // Builds the table; on failure the table decodes nothing but Invalid.
    EError Build(std::span<const std::uint8_t> codeLengths, std::span<const SSymbolMeaning> meanings,
                 EIncompleteCodes incomplete);

    // The entry for the code at the low end of bits. Bits past the end of the
    // available input must read as zero; the entry's codeBits then tells whether
    // enough bits were there.
    SDecodeEntry Lookup(std::uint64_t bits) const
    {
        SDecodeEntry entry = m_entries[bits & m_rootMask];
        if (entry.kind == EEntryKind::SubTable) {
            auto const index = (bits >> m_rootBits) & ((1u << entry.extraBits) - 1);
            entry = m_entries[entry.value + index];
        }
        return entry;
    }

private:
    // Fills the root table with Invalid entries that claim invalidBits bits.
    void MakeEmpty(unsigned invalidBits);

    unsigned m_rootBits;
    unsigned m_maxCodeBits;
    std::uint64_t m_rootMask;
    std::vector<SDecodeEntry> m_entries;
};

}

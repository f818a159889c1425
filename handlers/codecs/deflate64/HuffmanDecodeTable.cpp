// Canonical Huffman decode tables with one level of second-level tables.
#include "handlers/codecs/deflate64/HuffmanDecodeTable.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace Deflate64 {

namespace {

constexpr unsigned kMaxRootBits = 11;

// Deflate sends Huffman codes starting with their most significant bit, while
// the decoder looks at the stream's bits least significant first.
unsigned ReverseBits(unsigned code, unsigned length)
{
    unsigned reversed = 0;
    for (unsigned i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

}

CHuffmanDecodeTable::CHuffmanDecodeTable(unsigned rootBits, unsigned maxCodeBits, unsigned maxSymbols)
    : m_rootBits(rootBits)
    , m_maxCodeBits(maxCodeBits)
    , m_rootMask((std::uint64_t { 1 } << rootBits) - 1)
{
    assert(rootBits <= kMaxRootBits && rootBits <= maxCodeBits && maxCodeBits <= kMaxCodeBits);
    // Every code longer than rootBits sits in exactly one second-level table and
    // such a table has at most 2^(maxCodeBits - rootBits) entries, so this bounds
    // the second-level tables of any valid code.
    std::size_t capacity = std::size_t { 1 } << rootBits;
    capacity += std::size_t { maxSymbols } << (maxCodeBits - rootBits);
    m_entries.resize(capacity);
    MakeEmpty(m_rootBits);
}

void CHuffmanDecodeTable::MakeEmpty(unsigned invalidBits)
{
    SDecodeEntry const invalid { 0, static_cast<std::uint8_t>(invalidBits), 0, EEntryKind::Invalid };
    for (std::size_t i = 0; i < (std::size_t { 1 } << m_rootBits); ++i)
        m_entries[i] = invalid;
}

EError CHuffmanDecodeTable::Build(std::span<const std::uint8_t> codeLengths, std::span<const SSymbolMeaning> meanings,
                                  EIncompleteCodes incomplete)
{
    assert(meanings.size() >= codeLengths.size());
    MakeEmpty(m_rootBits);

    std::array<unsigned, kMaxCodeBits + 1> count {};
    for (auto const length : codeLengths) {
        if (length > m_maxCodeBits)
            return EError::OverSubscribedCode;
        ++count[length];
    }
    count[0] = 0;

    // Kraft sum, kept as the number of unused codes at each length.
    int unused = 1;
    unsigned total = 0;
    for (unsigned bits = 1; bits <= m_maxCodeBits; ++bits) {
        unused = unused * 2 - static_cast<int>(count[bits]);
        if (unused < 0)
            return EError::OverSubscribedCode;
        total += count[bits];
    }
    if (unused > 0) {
        bool const singleCode = total == 0 || (total == 1 && count[1] == 1);
        if (incomplete == EIncompleteCodes::Reject || !singleCode)
            return EError::IncompleteCode;
        // Entries no code reaches: with no code at all, any bits are invalid;
        // with one one-bit code, the first bit tells.
        MakeEmpty(total == 0 ? 0 : 1);
    }

    std::array<unsigned, kMaxCodeBits + 2> nextCode {};
    for (unsigned bits = 1, code = 0; bits <= m_maxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        nextCode[bits] = code;
    }

    // First pass: the canonical code of each symbol, and for every root index
    // that starts long codes the depth its second-level table needs.
    std::array<std::uint16_t, kNumLitLenSymbols> reversed {};
    std::array<std::uint8_t, std::size_t { 1 } << kMaxRootBits> subTableBits {};
    assert(codeLengths.size() <= reversed.size());
    for (std::size_t symbol = 0; symbol < codeLengths.size(); ++symbol) {
        unsigned const length = codeLengths[symbol];
        if (length == 0)
            continue;
        unsigned const code = ReverseBits(nextCode[length]++, length);
        reversed[symbol] = static_cast<std::uint16_t>(code);
        if (length > m_rootBits) {
            auto& depth = subTableBits[code & m_rootMask];
            depth = std::max<std::uint8_t>(depth, static_cast<std::uint8_t>(length - m_rootBits));
        }
    }

    std::size_t nextFree = std::size_t { 1 } << m_rootBits;
    for (std::size_t root = 0; root < (std::size_t { 1 } << m_rootBits); ++root) {
        unsigned const bits = subTableBits[root];
        if (bits == 0)
            continue;
        std::size_t const size = std::size_t { 1 } << bits;
        assert(nextFree + size <= m_entries.size());
        m_entries[root] = { static_cast<std::uint16_t>(nextFree), static_cast<std::uint8_t>(m_rootBits),
                            static_cast<std::uint8_t>(bits), EEntryKind::SubTable };
        SDecodeEntry const invalid { 0, static_cast<std::uint8_t>(m_rootBits + bits), 0, EEntryKind::Invalid };
        for (std::size_t i = 0; i < size; ++i)
            m_entries[nextFree + i] = invalid;
        nextFree += size;
    }

    for (std::size_t symbol = 0; symbol < codeLengths.size(); ++symbol) {
        unsigned const length = codeLengths[symbol];
        if (length == 0)
            continue;
        SSymbolMeaning const& meaning = meanings[symbol];
        SDecodeEntry const entry { meaning.value, static_cast<std::uint8_t>(length), meaning.extraBits, meaning.kind };
        unsigned const code = reversed[symbol];
        if (length <= m_rootBits) {
            for (std::size_t i = code; i < (std::size_t { 1 } << m_rootBits); i += std::size_t { 1 } << length)
                m_entries[i] = entry;
        } else {
            SDecodeEntry const link = m_entries[code & m_rootMask];
            std::size_t const step = std::size_t { 1 } << (length - m_rootBits);
            for (std::size_t i = code >> m_rootBits; i < (std::size_t { 1 } << link.extraBits); i += step)
                m_entries[link.value + i] = entry;
        }
    }
    return EError::None;
}

}

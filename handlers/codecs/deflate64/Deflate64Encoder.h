// Streaming Deflate64 (zip method 9) encoder.
//
// LZ77 over the 64 KiB Deflate64 window with hash chains: levels 1-3 take the
// longest match found at each position (greedy), levels 4-9 also try the next
// position before committing (lazy matching), with deeper chain searches as the
// level rises. Matches run up to 65538 bytes, which Deflate64's length code 285
// allows, so long runs cost a few bits per 64 KiB. Blocks end where the symbol
// statistics change (see CBlockSplitter) and are written as the smallest of
// dynamic Huffman, fixed Huffman or stored. Memory is fixed at construction
// (about 1.3 MiB) and independent of the stream size.
#pragma once

#include "handlers/codecs/deflate64/BitWriter.h"
#include "handlers/codecs/deflate64/BlockSymbols.h"
#include "handlers/codecs/deflate64/BlockWriter.h"
#include "handlers/codecs/deflate64/Deflate64Format.h"
#include "handlers/codecs/deflate64/MatchFinder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CDeflate64Encoder {
public:
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 9;
    static constexpr int kDefaultLevel = 6;

    // level is clamped to 1..9. niceLength is the match length at which the
    // search stops looking for a longer one (the "word size" of zip tools);
    // 0 takes the level's own value, others are clamped to 3..65538. May throw
    // std::bad_alloc; nothing else in this class allocates.
    explicit CDeflate64Encoder(int level = kDefaultLevel, std::uint32_t niceLength = 0);

    CDeflate64Encoder(CDeflate64Encoder const&) = delete;
    CDeflate64Encoder& operator=(CDeflate64Encoder const&) = delete;

    // Starts a new stream with the same settings.
    void Reset();

    // Compresses in[0..inSize) into out[0..outCapacity); *inUsed and
    // *outProduced receive the bytes consumed and written. Pass EFlush::Finish
    // with the last of the input and on every call after it until StreamEnd.
    // Returns NeedInput when all input was taken and nothing more can be written
    // without more input (or Finish), NeedOutputSpace when out is full, and
    // StreamEnd once the whole stream has been written out.
    Deflate64::EStatus Encode(const std::uint8_t* in, std::size_t inSize, std::size_t* inUsed,
                              std::uint8_t* out, std::size_t outCapacity, std::size_t* outProduced,
                              Deflate64::EFlush flush);

    // Compresses a whole buffer into out (its old content is replaced). Returns
    // false only when memory runs out.
    static bool EncodeAll(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                          int level = kDefaultLevel, std::uint32_t niceLength = 0) noexcept;

private:
    enum class EParse : std::uint8_t {
        Greedy,
        Lazy,
    };

    struct SLevel {
        std::uint32_t goodLength; // past this previous match length, search a quarter of the chain
        std::uint32_t maxLazy;    // greedy: longest match whose positions enter the hash chains;
                                  // lazy: no second search after a match this long
        std::uint32_t niceLength;
        unsigned maxChain;
        EParse parse;
    };

    static SLevel LevelSettings(int level, std::uint32_t niceLength);

    // Turns input into symbols, or writes the next block of those parsed;
    // returns true when a block was written.
    bool Compress(bool finishing);
    void WriteNextBlock();
    void ParseGreedy(std::uint32_t stop);
    void ParseLazy(std::uint32_t stop);
    std::uint32_t FindMatch(std::uint32_t position, std::uint32_t atLeast, unsigned chainLimit, std::uint32_t& distance);
    void InsertRange(std::uint32_t first, std::uint32_t end);
    bool AcceptMatch(std::uint32_t length, std::uint32_t distance) const;

    SLevel m_level;
    Deflate64::CMatchFinder m_finder;
    Deflate64::CBlockSymbols m_symbols;
    Deflate64::CBlockWriter m_blockWriter;
    Deflate64::CBitWriter m_output;
    // Stream offset of the first input byte of the block being built.
    std::uint64_t m_blockStart { 0 };
    // Lazy matching: a match found at the previous position, not yet written.
    bool m_previousPending { false };
    std::uint32_t m_previousLength { 0 };
    std::uint32_t m_previousDistance { 0 };
    // Writing out the parsed symbols, one block per Compress() call.
    bool m_flushing { false };
    Deflate64::EFinalBlock m_flushFinal { Deflate64::EFinalBlock::No };
    std::size_t m_nextChunk { 0 };
    bool m_finished { false };
};

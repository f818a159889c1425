// Streaming decoder for Deflate64 (zip method 9) and, as a mode, plain Deflate.
//
// Decode() takes any amount of input and output space per call, down to one
// byte of each, and keeps its place in an explicit state machine between calls.
// Memory is fixed at construction (the history buffer and the code tables), so a
// stream of any size decodes in bounded memory, and hostile input ends in
// EStatus::DataError, never in a crash, a hang or a large allocation.
//
// The decoder consumes input only up to the end of the stream: after StreamEnd,
// in + *inUsed is the first byte after the stream, which a container reading a
// stream of unknown compressed size needs.
#pragma once

#include "handlers/codecs/deflate64/DecoderWindow.h"
#include "handlers/codecs/deflate64/Deflate64Format.h"
#include "handlers/codecs/deflate64/HuffmanDecodeTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CDeflate64Decoder {
public:
    // May throw std::bad_alloc; nothing else in this class allocates.
    explicit CDeflate64Decoder(Deflate64::EVariant variant = Deflate64::EVariant::Deflate64);

    CDeflate64Decoder(CDeflate64Decoder const&) = delete;
    CDeflate64Decoder& operator=(CDeflate64Decoder const&) = delete;

    // Forgets the current stream; the next Decode() starts a new one.
    void Reset();

    // Decodes from in[0..inSize) into out[0..outCapacity). *inUsed and
    // *outProduced receive the bytes consumed and written. NeedInput means all of
    // the input was consumed: when no more input exists, the stream is truncated.
    // After StreamEnd or DataError, further calls return the same status.
    Deflate64::EStatus Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* inUsed,
                              std::uint8_t* out, std::size_t outCapacity, std::size_t* outProduced);

    // Why the last DataError happened.
    Deflate64::EError Error() const { return m_error; }

    // Decodes one whole stream held in memory into out (its old content is
    // replaced). More than maxOutput bytes of output is an error. On success,
    // *inUsed (when given) receives the length of the stream within in.
    static Deflate64::EError DecodeAll(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                                       std::size_t maxOutput, Deflate64::EVariant variant,
                                       std::size_t* inUsed = nullptr) noexcept;

private:
    enum class EState : std::uint8_t {
        BlockHeader,
        StoredHeader,
        StoredCopy,
        TableCounts,
        CodeLengthCodeLengths,
        CodeLengths,
        LitLen,
        Distance,
        Copy,
        Done,
        Failed,
    };

    // Why Run() stopped.
    enum class ERun : std::uint8_t {
        NeedInput,
        OutputFull,
        Stopped, // Done or Failed
    };

    ERun Run(const std::uint8_t*& in, const std::uint8_t* end);
    ERun RunStoredCopy(const std::uint8_t*& in, const std::uint8_t* end);
    ERun RunCodeLengths(const std::uint8_t*& in, const std::uint8_t* end);
    ERun RunLitLen(const std::uint8_t*& in, const std::uint8_t* end);
    void RunFast(const std::uint8_t*& in, const std::uint8_t* end);

    bool Fill(const std::uint8_t*& in, const std::uint8_t* end, unsigned count);
    bool DecodeSymbol(Deflate64::CHuffmanDecodeTable const& table, Deflate64::SDecodeEntry& entry,
                      const std::uint8_t*& in, const std::uint8_t* end);
    std::uint32_t ExtraBitsOf(Deflate64::SDecodeEntry const& entry) const;
    void DropBits(unsigned count);
    ERun Fail(Deflate64::EError error);
    void EndBlock();

    Deflate64::EVariant m_variant;
    EState m_state { EState::BlockHeader };
    Deflate64::EError m_error { Deflate64::EError::None };
    bool m_finalBlock { false };

    // Bits read but not yet used, least significant first. Bits above
    // m_bitCount are always zero outside the fast loop.
    std::uint64_t m_bitBuffer { 0 };
    unsigned m_bitCount { 0 };

    std::uint32_t m_storedRemaining { 0 };
    std::uint32_t m_copyLength { 0 };
    std::uint32_t m_copyDistance { 0 };

    unsigned m_numLitLen { 0 };
    unsigned m_numDistance { 0 };
    unsigned m_numCodeLengthCodes { 0 };
    unsigned m_lengthIndex { 0 };
    std::array<std::uint8_t, Deflate64::kNumCodeLengthSymbols> m_codeLengthCodeLengths {};
    std::array<std::uint8_t, Deflate64::kNumLitLenSymbols + Deflate64::kNumDistanceSymbols> m_codeLengths {};

    std::array<Deflate64::SSymbolMeaning, Deflate64::kNumLitLenSymbols> m_litLenMeanings;
    std::array<Deflate64::SSymbolMeaning, Deflate64::kNumDistanceSymbols> m_distanceMeanings;
    std::array<Deflate64::SSymbolMeaning, Deflate64::kNumCodeLengthSymbols> m_codeLengthMeanings;

    Deflate64::CHuffmanDecodeTable m_codeLengthTable;
    Deflate64::CHuffmanDecodeTable m_dynamicLitLen;
    Deflate64::CHuffmanDecodeTable m_dynamicDistance;
    Deflate64::CHuffmanDecodeTable m_fixedLitLen;
    Deflate64::CHuffmanDecodeTable m_fixedDistance;
    Deflate64::CHuffmanDecodeTable const* m_litLen { nullptr };
    Deflate64::CHuffmanDecodeTable const* m_distance { nullptr };

    Deflate64::CDecoderWindow m_window;
};

// Format constants and small shared enums of the Deflate64 codec.
//
// Deflate64 ("enhanced deflate", zip method 9 in the PKWARE application note)
// keeps the block structure of Deflate (RFC 1951) and changes three things: the
// window is 65536 bytes, distance codes 30 and 31 are used (bases 32769 and
// 49153, 14 extra bits each), and length code 285 carries 16 extra bits on base 3
// (lengths 3..65538) instead of standing for length 258. The decoder reads both
// variants; the encoder writes Deflate64.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Deflate64 {

enum class EVariant : std::uint8_t {
    Deflate64, // zip method 9
    Deflate,   // zip method 8 (RFC 1951)
};

// Result of one Decode/Encode call.
enum class EStatus : std::uint8_t {
    NeedInput,       // every input byte was consumed; call again with more input
    NeedOutputSpace, // the output buffer is full and more output is waiting
    StreamEnd,       // the final block is complete and all its output was handed over
    DataError,       // the input is not a valid stream (decoder only); see the error code
};

// Why a decode failed. Stays None unless a status was DataError.
enum class EError : std::uint8_t {
    None,
    InvalidBlockType,       // block type 3 is reserved
    StoredLengthMismatch,   // LEN and NLEN of a stored block are not complements
    TooManyCodes,           // HLIT above 286, or HDIST above 30 in Deflate
    CodeLengthsOverrun,     // a repeat runs past the declared number of code lengths
    OverSubscribedCode,     // code lengths describe more codes than fit
    IncompleteCode,         // code lengths leave unused codes where that is not allowed
    RepeatWithoutPrevious,  // code length symbol 16 as the first length
    MissingEndOfBlock,      // the literal/length code has no code for symbol 256
    InvalidSymbol,          // a code that is unused, or a symbol the variant does not define
    DistanceTooFar,         // a distance reaching before the start of the output
    TruncatedInput,         // the input ended inside the stream (whole-buffer decode)
    OutputLimitExceeded,    // the output grew past the caller's limit (whole-buffer decode)
    OutOfMemory,            // the output buffer could not grow (whole-buffer decode)
};

// Flush request for the encoder.
enum class EFlush : std::uint8_t {
    None,   // more input follows
    Finish, // this call's input is the end of the data: write the final block
};

inline constexpr std::size_t kWindowSize = 65536;        // Deflate64 history
inline constexpr std::size_t kDeflateWindowSize = 32768; // Deflate history
inline constexpr std::uint32_t kMinMatch = 3;
inline constexpr std::uint32_t kMaxMatch = 65538;        // code 285: base 3 + 16 extra bits
inline constexpr std::uint32_t kDeflateMaxMatch = 258;
inline constexpr std::uint32_t kMaxStoredBlock = 65535;  // LEN is 16 bits

inline constexpr unsigned kMaxCodeBits = 15;             // literal/length and distance codes
inline constexpr unsigned kMaxCodeLengthCodeBits = 7;    // code-length code (3-bit lengths)

inline constexpr unsigned kEndOfBlock = 256;
inline constexpr unsigned kFirstLengthSymbol = 257;
inline constexpr unsigned kLongLengthSymbol = 285;
inline constexpr unsigned kNumLitLenSymbols = 288;       // 286 and 287 take part in the fixed code only
inline constexpr unsigned kNumUsableLitLenSymbols = 286;
inline constexpr unsigned kNumDistanceSymbols = 32;      // 30 and 31 are Deflate64 only
inline constexpr unsigned kNumDeflateDistanceSymbols = 30;
inline constexpr unsigned kNumCodeLengthSymbols = 19;
inline constexpr unsigned kNumLengthSymbols = 29;        // 257..285

// Block types (BTYPE, RFC 1951 section 3.2.3).
inline constexpr unsigned kBlockStored = 0;
inline constexpr unsigned kBlockFixed = 1;
inline constexpr unsigned kBlockDynamic = 2;

// Code-length alphabet (RFC 1951 section 3.2.7).
inline constexpr unsigned kRepeatPrevious = 16; // 3..6 copies, 2 extra bits
inline constexpr unsigned kRepeatZeroShort = 17; // 3..10 zeros, 3 extra bits
inline constexpr unsigned kRepeatZeroLong = 18;  // 11..138 zeros, 7 extra bits

inline constexpr std::array<std::uint8_t, kNumCodeLengthSymbols> kCodeLengthOrder {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15
};

// Length symbols 257..285 as Deflate64 defines them; Deflate differs only in 285.
inline constexpr std::array<std::uint16_t, kNumLengthSymbols> kLengthBase {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3
};
inline constexpr std::array<std::uint8_t, kNumLengthSymbols> kLengthExtraBits {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16
};
inline constexpr std::uint16_t kDeflateLongLengthBase = 258; // Deflate's code 285, no extra bits

inline constexpr std::array<std::uint16_t, kNumDistanceSymbols> kDistanceBase {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153
};
inline constexpr std::array<std::uint8_t, kNumDistanceSymbols> kDistanceExtraBits {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14
};

// Code lengths of the fixed code (RFC 1951 section 3.2.6).
inline constexpr unsigned FixedLitLenCodeBits(unsigned symbol)
{
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
inline constexpr unsigned kFixedDistanceCodeBits = 5;

// Index 0..28 of the length symbol (257..285) that codes a match length of
// 3..65538 in Deflate64. RFC 1951 gives symbol 284 the lengths 227..257 only,
// although its extra bits could say 258; so 258 and up take symbol 285.
inline constexpr unsigned LengthSymbolIndex(std::uint32_t length)
{
    if (length >= kDeflateMaxMatch)
        return kNumLengthSymbols - 1;
    std::uint32_t const offset = length - kMinMatch;
    if (offset < 8)
        return offset;
    unsigned const log = static_cast<unsigned>(std::bit_width(offset)) - 1;
    return 4 * (log - 1) + ((offset >> (log - 2)) & 3);
}

// Distance symbol 0..31 for a distance of 1..65536.
inline constexpr unsigned DistanceSymbol(std::uint32_t distance)
{
    std::uint32_t const offset = distance - 1;
    if (offset < 4)
        return offset;
    unsigned const log = static_cast<unsigned>(std::bit_width(offset)) - 1;
    return 2 * log + ((offset >> (log - 1)) & 1);
}

}

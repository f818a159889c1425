// Shared pieces of the Deflate64 codec tests: test inputs, streaming drivers
// that feed the codec in chunks of a chosen size, and a bit writer for streams
// made by hand.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Deflate64Test {

using Bytes = std::vector<std::uint8_t>;

// Deterministic test data.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
Bytes Text(std::size_t size, std::uint32_t seed);
// A random block followed by a copy of itself: the copy starts distance bytes
// after the original, so only a match that far back can code it.
Bytes RepeatAtDistance(std::size_t distance, std::size_t repeatLength, std::uint32_t seed);
// A prefix of a de Bruijn sequence of byte pairs: no two positions start with
// the same two bytes, so there is nothing to match and every byte becomes a
// literal symbol. size is at most 65536.
Bytes NoRepeatedPairs(std::size_t size);
// Text, random stretches, long runs and far repeats, interleaved.
Bytes Mixed(std::size_t size, std::uint32_t seed);

// Runs the encoder with at most inChunk input bytes and outChunk output bytes
// per call. Fails the current test (and returns what it has) if the encoder
// stops making progress.
Bytes EncodeInChunks(std::span<const std::uint8_t> input, int level, std::size_t inChunk, std::size_t outChunk,
                     std::uint32_t niceLength = 0);

struct SDecodeResult {
    Bytes output;
    Deflate64::EStatus status;
    Deflate64::EError error;
    std::size_t inUsed;
};
// Runs the decoder with at most inChunk/outChunk bytes per call until it ends,
// fails, or wants input when none is left.
SDecodeResult DecodeInChunks(std::span<const std::uint8_t> stream, Deflate64::EVariant variant, std::size_t inChunk,
                             std::size_t outChunk);


// Writes bits least significant first, the order of Deflate's fields.
class CBitStream {
public:
    // A field: value's count low bits, least significant first.
    CBitStream& Bits(std::uint32_t value, unsigned count);
    // A Huffman code: sent most significant bit first (RFC 1951 section 3.1.1).
    CBitStream& Code(std::uint32_t code, unsigned length);
    // Zero bits up to the next byte boundary.
    CBitStream& Align();
    CBitStream& Byte(std::uint8_t value);
    Bytes Finish();

private:
    Bytes m_bytes;
    unsigned m_bitCount { 0 };
};

std::string Describe(Deflate64::EError error);

}

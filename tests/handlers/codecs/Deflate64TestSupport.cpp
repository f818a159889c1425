// Test inputs, chunked codec drivers and the hand-made stream writer.
#include "Deflate64TestSupport.h"

#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Deflate64Test {

using namespace Deflate64;

// The same seed gives the same bytes; each byte is the low 8 bits of one 32-bit mt19937 draw.
Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes Text(std::size_t size, std::uint32_t seed)
{
    static char const* const kWords[] = { "the ", "window ", "of ", "sixty-four ", "kilobytes ", "holds ", "every ",
                                          "match ", "and ", "length ", "codes ", "reach ", "far ", "back", ".\n", ", " };
    std::mt19937 random(seed);
    Bytes text;
    // Whole words are appended until the size is reached; the resize below then cuts the last word
    // short.
    while (text.size() < size) {
        std::string const word = kWords[random() % std::size(kWords)];
        text.insert(text.end(), word.begin(), word.end());
    }
    text.resize(size);
    return text;
}

// Byte distance + i copies byte i, so every repeated byte lies exactly distance back; when
// repeatLength exceeds distance, later copies read bytes copied earlier.
Bytes RepeatAtDistance(std::size_t distance, std::size_t repeatLength, std::uint32_t seed)
{
    Bytes bytes = RandomBytes(distance, seed);
    for (std::size_t i = 0; i < repeatLength; ++i)
        bytes.push_back(bytes[i]);
    return bytes;
}

Bytes NoRepeatedPairs(std::size_t size)
{
    // The FKM construction of the de Bruijn sequence B(256, 2): the
    // concatenation, in lexicographic order, of the Lyndon words of length 1
    // and 2 over the byte alphabet.
    Bytes sequence;
    // Yields 0, 0 1, 0 2, ..., 0 255, 1, 1 2, ...: 256 single bytes plus 255 * 256 / 2 pairs make
    // exactly 65536 bytes. Past that the loops run out and the resize pads with zeros, hence the
    // header's limit.
    for (unsigned first = 0; first < 256 && sequence.size() < size; ++first) {
        sequence.push_back(static_cast<std::uint8_t>(first));
        // A pair can push one byte past size, for example size 2 gives 0, 0, 1; the resize drops
        // the extra byte.
        for (unsigned second = first + 1; second < 256 && sequence.size() < size; ++second) {
            sequence.push_back(static_cast<std::uint8_t>(first));
            sequence.push_back(static_cast<std::uint8_t>(second));
        }
    }
    sequence.resize(size);
    return sequence;
}

Bytes Mixed(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        // Each round appends one of four pieces, picked by the draw.
        switch (random() % 4) {
        case 0: {
            Bytes const text = Text(1000 + random() % 20000, random());
            bytes.insert(bytes.end(), text.begin(), text.end());
            break;
        }
        case 1: {
            Bytes const noise = RandomBytes(500 + random() % 10000, random());
            bytes.insert(bytes.end(), noise.begin(), noise.end());
            break;
        }
        case 2:
            // A single byte value repeated 100..70099 times.
            bytes.insert(bytes.end(), 100 + random() % 70000, static_cast<std::uint8_t>(random()));
            break;
        case 3:
            // Far repeats start only once 2000 bytes exist. The distance stays within both the
            // data and kWindowSize, so the decoder can reach it.
            if (bytes.size() > 2000) {
                std::size_t const distance = 1 + random() % std::min<std::size_t>(bytes.size(), kWindowSize);
                std::size_t const length = 3 + random() % 3000;
                std::size_t const start = bytes.size() - distance;
                // When length exceeds distance, the copy reads bytes it has just appended and
                // repeats with period distance.
                for (std::size_t i = 0; i < length; ++i)
                    bytes.push_back(bytes[start + i]);
            }
            break;
        }
    }
    // Cuts the piece that overran size.
    bytes.resize(size);
    return bytes;
}

Bytes EncodeInChunks(std::span<const std::uint8_t> input, int level, std::size_t inChunk, std::size_t outChunk,
                     std::uint32_t niceLength)
{
    CDeflate64Encoder encoder(level, niceLength);
    Bytes stream;
    Bytes out(outChunk);
    std::size_t position = 0;
    // Stops after four calls in a row that neither read nor write; any progress resets the count.
    for (std::size_t idleCalls = 0; idleCalls < 4;) {
        std::size_t const size = std::min(inChunk, input.size() - position);
        EFlush const flush = position + size == input.size() ? EFlush::Finish : EFlush::None;
        std::size_t used = 0, produced = 0;
        EStatus const status = encoder.Encode(input.data() + position, size, &used, out.data(), out.size(), &produced, flush);
        position += used;
        stream.insert(stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        if (status == EStatus::StreamEnd)
            return stream;
        idleCalls = used == 0 && produced == 0 ? idleCalls + 1 : 0;
    }
    ADD_FAILURE() << "encoder stopped making progress at input byte " << position;
    return stream;
}

SDecodeResult DecodeInChunks(std::span<const std::uint8_t> stream, EVariant variant, std::size_t inChunk,
                             std::size_t outChunk)
{
    CDeflate64Decoder decoder(variant);
    SDecodeResult result { {}, EStatus::NeedInput, EError::None, 0 };
    Bytes out(outChunk);
    for (;;) {
        // Once all input has been handed over, calls go on with size 0 so the decoder can still
        // write output.
        std::size_t const size = std::min(inChunk, stream.size() - result.inUsed);
        std::size_t used = 0, produced = 0;
        result.status = decoder.Decode(stream.data() + result.inUsed, size, &used, out.data(), out.size(), &produced);
        result.inUsed += used;
        result.output.insert(result.output.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        if (result.status == EStatus::StreamEnd || result.status == EStatus::DataError)
            break;
        // The stream ran out before its end; status stays NeedInput so the caller can tell
        // truncation from success.
        if (result.status == EStatus::NeedInput && result.inUsed == stream.size())
            break;
        if (used == 0 && produced == 0 && size != 0) {
            ADD_FAILURE() << "decoder stopped making progress at input byte " << result.inUsed;
            break;
        }
    }
    // Read after the loop, so it reflects the last Decode call.
    result.error = decoder.Error();
    return result;
}

// Bit i of value goes to bit m_bitCount % 8 of the last byte, and a zero byte is added at each
// boundary. Bits(5, 3) on an empty stream gives 0x05.
CBitStream& CBitStream::Bits(std::uint32_t value, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (m_bitCount % 8 == 0)
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes.back() |= static_cast<std::uint8_t>(1u << (m_bitCount % 8));
        ++m_bitCount;
    }
    return *this;
}

CBitStream& CBitStream::Code(std::uint32_t code, unsigned length)
{
    // Bits go from the top down, so Code(6, 3) on a fresh stream sends 1, 1, 0 and gives 0x03.
    for (unsigned i = length; i-- > 0;)
        Bits((code >> i) & 1, 1);
    return *this;
}

CBitStream& CBitStream::Align()
{
    // Only the count moves: the bits skipped are already zero in the last byte, and the next Bits
    // call starts a new byte. Three bits written give a count of 8.
    if (m_bitCount % 8 != 0)
        m_bitCount += 8 - m_bitCount % 8;
    return *this;
}

CBitStream& CBitStream::Byte(std::uint8_t value)
{
    // Aligns first, the way stored-block bytes are laid out.
    return Align().Bits(value, 8);
}

Bytes CBitStream::Finish()
{
    // A partial last byte is included with its unused high bits zero; the writer keeps its
    // contents.
    return m_bytes;
}

std::string Describe(EError error)
{
    switch (error) {
    case EError::None: return "None";
    case EError::InvalidBlockType: return "InvalidBlockType";
    case EError::StoredLengthMismatch: return "StoredLengthMismatch";
    case EError::TooManyCodes: return "TooManyCodes";
    case EError::CodeLengthsOverrun: return "CodeLengthsOverrun";
    case EError::OverSubscribedCode: return "OverSubscribedCode";
    case EError::IncompleteCode: return "IncompleteCode";
    case EError::RepeatWithoutPrevious: return "RepeatWithoutPrevious";
    case EError::MissingEndOfBlock: return "MissingEndOfBlock";
    case EError::InvalidSymbol: return "InvalidSymbol";
    case EError::DistanceTooFar: return "DistanceTooFar";
    case EError::TruncatedInput: return "TruncatedInput";
    case EError::OutputLimitExceeded: return "OutputLimitExceeded";
    case EError::OutOfMemory: return "OutOfMemory";
    }
    // Reached only for a value that is none of the enumerators above.
    return "?";
}

}

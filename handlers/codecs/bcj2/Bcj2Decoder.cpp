// BCJ2 decoding.
#include "handlers/codecs/bcj2/Bcj2Decoder.h"

#include "handlers/kit/ItemErrors.h"

namespace Codec {

namespace {

constexpr std::size_t kInputBuffer = 1 << 16;
constexpr unsigned kProbabilityBits = 11;
constexpr unsigned kMoveBits = 5;
constexpr UInt32 kTop = 1u << 24;

// Does `byte` after `previous` start a branch whose target may have been taken out?
constexpr bool IsBranch(UInt8 previous, UInt8 byte)
{
    // True for E8 or E9 (the mask drops the low bit), and for 80..8F after a 0F byte.
    return (byte & 0xFE) == 0xE8 || (previous == 0x0F && (byte & 0xF0) == 0x80);
}

}

// The 64 KiB buffer is allocated on first use and refilled only when it is empty. A read of zero
// bytes means the end of the source.
HRESULT CBcj2Decoder::CInput::Byte(UInt8& byte)
{
    if (m_begin == m_end) {
        m_buffer.resize(kInputBuffer);
        std::size_t got = 0;
        RINOK(m_source.Read(m_buffer.data(), m_buffer.size(), &got));
        m_begin = 0;
        m_end = got;
        if (got == 0)
            return S_FALSE;
    }
    byte = m_buffer[m_begin++];
    return S_OK;
}

CBcj2Decoder::CBcj2Decoder(CByteSource& main, CByteSource& calls, CByteSource& jumps, CByteSource& bits, UInt64 size)
    : m_main(main)
    , m_calls(calls)
    , m_jumps(jumps)
    , m_bits(bits)
    , m_size(size)
{
    // Each probability starts at 1024, half of the 2048 scale.
    m_probabilities.fill(1u << (kProbabilityBits - 1));
}

// Loads 5 bytes into the 32-bit code, so the first byte is shifted out.
HRESULT CBcj2Decoder::Start()
{
    for (int i = 0; i < 5; ++i) {
        UInt8 byte = 0;
        HRESULT const result = m_bits.Byte(byte);
        if (result == S_FALSE)
            return kDataErrorResult;
        RINOK(result);
        m_code = (m_code << 8) | byte;
    }
    m_started = true;
    return S_OK;
}

HRESULT CBcj2Decoder::Bit(UInt16& probability, unsigned& bit)
{
    // Example: a range of 0xFFFFFFFF and a probability of 1024 give bound = 0x1FFFFF × 1024 =
    // 0x7FFFFC00.
    UInt32 const bound = (m_range >> kProbabilityBits) * probability;
    if (m_code < bound) {
        m_range = bound;
        // A 0 moves the probability up by 1/32 of its gap to 2048; example: 1024 becomes 1056.
        probability = static_cast<UInt16>(probability + (((1u << kProbabilityBits) - probability) >> kMoveBits));
        bit = 0;
    } else {
        m_range -= bound;
        m_code -= bound;
        probability = static_cast<UInt16>(probability - (probability >> kMoveBits));
        bit = 1;
    }
    // When the range drops below 2^24, it and the code are shifted left by one byte and a new byte
    // is read in.
    if (m_range < kTop) {
        UInt8 byte = 0;
        HRESULT const result = m_bits.Byte(byte);
        if (result == S_FALSE)
            return kDataErrorResult;
        RINOK(result);
        m_range <<= 8;
        m_code = (m_code << 8) | byte;
    }
    return S_OK;
}

// Reads 4 bytes, most significant first.
HRESULT CBcj2Decoder::Address(CInput& input, UInt32& address)
{
    address = 0;
    for (int i = 0; i < 4; ++i) {
        UInt8 byte = 0;
        HRESULT const result = input.Byte(byte);
        if (result == S_FALSE)
            return kDataErrorResult;
        RINOK(result);
        address = (address << 8) | byte;
    }
    return S_OK;
}

HRESULT CBcj2Decoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    if (!m_started)
        RINOK(Start());
    std::size_t done = 0;
    while (done < size) {
        if (m_pendingBegin < m_pendingEnd) {
            data[done++] = m_pending[m_pendingBegin++];
            continue;
        }
        if (m_position == m_size)
            break;
        UInt8 byte = 0;
        HRESULT const result = m_main.Byte(byte);
        if (result == S_FALSE)
            return kDataErrorResult; // the main stream ended before the output did
        RINOK(result);
        data[done++] = byte;
        ++m_position;
        // A branch opcode as the very last output byte gets no bit, because there is no room for
        // an address after it.
        if (!IsBranch(m_previous, byte) || m_position == m_size) {
            m_previous = byte;
            continue;
        }
        // Index for E8 is the previous byte (0..255); E9 uses 256 and 0F 8x uses 257.
        UInt16& probability = m_probabilities[byte == 0xE8 ? m_previous : (byte == 0xE9 ? 256 : 257)];
        unsigned bit = 0;
        RINOK(Bit(probability, bit));
        if (bit == 0) {
            m_previous = byte;
            continue;
        }
        UInt32 target = 0;
        RINOK(Address(byte == 0xE8 ? m_calls : m_jumps, target));
        // The 4 address bytes count toward `m_size`, so they must fit before it.
        if (m_size - m_position < 4)
            return kDataErrorResult; // a converted target must fit before the end
        // `m_position` is just past the opcode. Example: an opcode at 0x100 gives a position of
        // 0x101; a target of 0x2000 gives 0x2000 − 0x105 = 0x1EFB, written as FB 1E 00 00.
        UInt32 const relative = target - static_cast<UInt32>(m_position + 4);
        for (int i = 0; i < 4; ++i)
            m_pending[static_cast<std::size_t>(i)] = static_cast<UInt8>(relative >> (8 * i));
        m_pendingBegin = 0;
        m_pendingEnd = 4;
        // The last address byte becomes the context for the next byte, as it would be in the plain
        // code.
        m_previous = static_cast<UInt8>(relative >> 24);
        // The position counts the address now, though its bytes are handed out from `m_pending` at
        // the top of the loop.
        m_position += 4;
    }
    *processed = done;
    return S_OK;
}

}

// The BCJ2 branch converter's decoder (7z method 03 03 01 1B): x86 code whose
// call (E8) and jump (E9, 0F 8x) targets were taken out into streams of their
// own. Four inputs: the main stream (code without the targets), the call
// targets and the jump targets (32-bit big-endian absolute addresses), and a
// range-coded stream of one bit per branch opcode saying whether its target
// was taken out. The bits use 258 adaptive probabilities (11-bit, moved by
// 1/32): one per preceding byte for E8, one for E9, one for the conditional
// jumps. The decoder turns each absolute address back into a relative one.
#pragma once

#include "handlers/codecs/ByteStreams.h"

#include <array>
#include <vector>

namespace Codec {

class CBcj2Decoder final : public CByteSource {
public:
    // Decodes `size` bytes of output from the four sources, which must
    // outlive the decoder.
    CBcj2Decoder(CByteSource& main, CByteSource& calls, CByteSource& jumps, CByteSource& bits, UInt64 size);

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    // A source read through a buffer of our own, a byte at a time.
    class CInput {
    public:
        explicit CInput(CByteSource& source) : m_source(source) {}
        // S_OK with the byte, S_FALSE at the end of the source, or a failure.
        HRESULT Byte(UInt8& byte);

    private:
        CByteSource& m_source;
        std::vector<UInt8> m_buffer;
        std::size_t m_begin { 0 };
        std::size_t m_end { 0 };
    };

    HRESULT Start();
    HRESULT Bit(UInt16& probability, unsigned& bit);
    HRESULT Address(CInput& input, UInt32& address);

    CInput m_main;
    CInput m_calls;
    CInput m_jumps;
    CInput m_bits;
    UInt64 m_size;
    UInt64 m_position { 0 };
    bool m_started { false };
    UInt32 m_range { 0xFFFFFFFFu };
    UInt32 m_code { 0 };
    UInt8 m_previous { 0 };
    std::array<UInt16, 258> m_probabilities;
    std::array<UInt8, 4> m_pending {}; // a converted address not yet handed out
    std::size_t m_pendingBegin { 0 };
    std::size_t m_pendingEnd { 0 };
};

}

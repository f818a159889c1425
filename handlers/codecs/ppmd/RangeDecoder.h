// The range decoder matching CRangeEncoder. It reads from a buffer the owner
// refills; reading past the buffer gives zeros and marks the stream as overrun,
// which the owner reports as damaged data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ppmd {

class CRangeDecoder {
public:
    void SetInput(std::uint8_t const* data, std::size_t size)
    {
        m_next = data;
        m_end = data + size;
    }
    std::uint8_t const* Next() const { return m_next; }
    bool Overrun() const { return m_overrun; }

    // Reads the five starting bytes; false when the stream cannot be one of ours.
    bool Init()
    {
        m_range = 0xFFFFFFFFu;
        m_code = 0;
        if (ReadByte() != 0)
            return false;
        for (int i = 0; i < 4; ++i)
            m_code = (m_code << 8) | ReadByte();
        return m_code < 0xFFFFFFFFu;
    }
    // The position of the next symbol within `total`.
    std::uint32_t Threshold(std::uint32_t total) { return m_code / (m_range /= total); }
    void Decode(std::uint32_t start, std::uint32_t size)
    {
        m_code -= start * m_range;
        m_range *= size;
        Normalize();
    }
    // 0 or 1 for a binary decision coded with EncodeBit0/EncodeBit1.
    unsigned DecodeBit(std::uint32_t probability)
    {
        std::uint32_t const bound = (m_range >> 14) * probability;
        unsigned bit;
        if (m_code < bound) {
            bit = 0;
            m_range = bound;
        } else {
            bit = 1;
            m_code -= bound;
            m_range -= bound;
        }
        Normalize();
        return bit;
    }

private:
    static constexpr std::uint32_t kTop = 1u << 24;

    std::uint8_t ReadByte()
    {
        if (m_next != m_end)
            return *m_next++;
        m_overrun = true;
        return 0;
    }
    void Normalize()
    {
        while (m_range < kTop) {
            m_code = (m_code << 8) | ReadByte();
            m_range <<= 8;
        }
    }

    std::uint8_t const* m_next { nullptr };
    std::uint8_t const* m_end { nullptr };
    std::uint32_t m_range { 0 };
    std::uint32_t m_code { 0 };
    bool m_overrun { false };
};

}

// The range encoder of the 7z format's PPMd streams: the carry-propagating
// coder of LZMA (32-bit range, 33-bit low with a cached byte), with PPMd's
// frequency-based interface. A stream starts with a zero byte and ends with
// the five bytes that Flush writes.
#pragma once

#include <cstdint>
#include <vector>

namespace Ppmd {

class CRangeEncoder {
public:
    // Bytes are appended to `out`; the owner drains it.
    explicit CRangeEncoder(std::vector<std::uint8_t>& out) : m_out(out) {}

    // Codes the interval [start, start + size) of `total`.
    void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total)
    {
        m_low += start * (m_range /= total);
        m_range *= size;
        Normalize();
    }
    // A binary decision with probability `probability` / 2^14 for bit 0.
    void EncodeBit0(std::uint32_t probability)
    {
        m_range = (m_range >> 14) * probability;
        Normalize();
    }
    void EncodeBit1(std::uint32_t probability)
    {
        std::uint32_t const bound = (m_range >> 14) * probability;
        m_low += bound;
        m_range -= bound;
        Normalize();
    }
    void Flush()
    {
        for (int i = 0; i < 5; ++i)
            ShiftLow();
    }

private:
    static constexpr std::uint32_t kTop = 1u << 24;

    void Normalize()
    {
        while (m_range < kTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
    void ShiftLow()
    {
        if (static_cast<std::uint32_t>(m_low) < 0xFF000000u || (m_low >> 32) != 0) {
            // The pending bytes are final now: the cached one plus any carry,
            // then the run of 0xFF bytes (which a carry turns into zeros).
            auto const carry = static_cast<std::uint8_t>(m_low >> 32);
            std::uint8_t byte = m_cache;
            do {
                m_out.push_back(static_cast<std::uint8_t>(byte + carry));
                byte = 0xFF;
            } while (--m_cacheSize != 0);
            m_cache = static_cast<std::uint8_t>(static_cast<std::uint32_t>(m_low) >> 24);
        }
        ++m_cacheSize;
        m_low = static_cast<std::uint32_t>(m_low) << 8;
    }

    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_low { 0 };
    std::uint32_t m_range { 0xFFFFFFFFu };
    std::uint8_t m_cache { 0 };
    std::uint64_t m_cacheSize { 1 };
};

}

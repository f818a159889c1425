// Bit output of the encoder: Deflate packs fields least significant bit first.
//
// Bits collect in a 64-bit accumulator and go out 32 at a time into a byte
// buffer sized once for the largest block the encoder writes; the caller takes
// the finished bytes out with Deliver(), and the buffer is reused once empty.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Deflate64 {

class CBitWriter {
public:
    explicit CBitWriter(std::size_t capacity)
        : m_buffer(new std::uint8_t[capacity + kSlack])
        , m_capacity(capacity)
    {
    }

    // Appends count (at most 32) bits of value; higher bits of value are zero.
    void AddBits(std::uint32_t value, unsigned count)
    {
        assert(count <= 32 && (count == 32 || value >> count == 0));
        m_bits |= std::uint64_t { value } << m_bitCount;
        m_bitCount += count;
        if (m_bitCount >= 32) {
            assert(m_size + 4 <= m_capacity + kSlack);
            for (unsigned i = 0; i < 4; ++i)
                m_buffer[m_size + i] = static_cast<std::uint8_t>(m_bits >> (8 * i));
            m_size += 4;
            m_bits >>= 32;
            m_bitCount -= 32;
        }
    }

    // Pads with zero bits to the next byte boundary.
    void AlignToByte()
    {
        while (m_bitCount > 0) {
            assert(m_size < m_capacity + kSlack);
            m_buffer[m_size++] = static_cast<std::uint8_t>(m_bits);
            m_bits >>= 8;
            m_bitCount = m_bitCount > 8 ? m_bitCount - 8 : 0;
        }
        m_bits = 0;
    }

    // Appends whole bytes; only on a byte boundary.
    void AddBytes(const std::uint8_t* data, std::size_t size)
    {
        assert(m_bitCount == 0 && m_size + size <= m_capacity + kSlack);
        std::memcpy(m_buffer.get() + m_size, data, size);
        m_size += size;
    }

    // Bits written past the last byte boundary.
    unsigned PartialBits() const { return m_bitCount % 8; }
    // Room for at least this many more bytes?
    bool HasRoom(std::size_t bytes) const { return m_size + bytes <= m_capacity; }

    std::size_t Pending() const { return m_size - m_delivered; }

    std::size_t Deliver(std::uint8_t* out, std::size_t capacity)
    {
        std::size_t const count = std::min(capacity, Pending());
        if (count != 0)
            std::memcpy(out, m_buffer.get() + m_delivered, count);
        m_delivered += count;
        if (m_delivered == m_size)
            m_size = m_delivered = 0;
        return count;
    }

    void Reset()
    {
        m_bits = 0;
        m_bitCount = 0;
        m_size = 0;
        m_delivered = 0;
    }

private:
    // Whole bytes held in the accumulator when a block ends.
    static constexpr std::size_t kSlack = 8;

    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_capacity;
    std::size_t m_size { 0 };
    std::size_t m_delivered { 0 };
    std::uint64_t m_bits { 0 };
    unsigned m_bitCount { 0 };
};

}

// Hash-chain match search over the Deflate64 window.
#include "handlers/codecs/deflate64/MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace Deflate64 {

namespace {

// The copy through memcpy allows unaligned reads, and the bytes keep native order; CommonLength's
// static_assert limits the file to little-endian targets, so masking with 0xFFFFFF keeps exactly
// the first three bytes.
std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Length of the common prefix of a and b, up to limit bytes.
std::uint32_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit)
{
    // Compares eight bytes per step; in a little-endian load the first differing byte holds the
    // lowest set bit of the XOR, so a first difference in byte 2 gives countr_zero between 16 and
    // 23, and dividing by 8 gives 2.
    std::uint32_t length = 0;
    while (length + 8 <= limit) {
        std::uint64_t const difference = Load64(a + length) ^ Load64(b + length);
        if (difference != 0) {
            static_assert(std::endian::native == std::endian::little);
            return length + static_cast<std::uint32_t>(std::countr_zero(difference) / 8);
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

}

// The zeroed kGuardBytes past kBufferSize keep eight-byte reads near m_end inside the allocation,
// and m_link has one slot per window position, indexed by stream offset modulo 65536.
CMatchFinder::CMatchFinder()
    : m_buffer(new std::uint8_t[kBufferSize + kGuardBytes]())
    , m_head(new std::uint32_t[std::size_t { 1 } << kHashBits]())
    , m_link(new std::uint32_t[kWindowSize]())
{
}

void CMatchFinder::Reset()
{
    // Stale heads and links need no clearing: candidates are verified.
    m_position = 0;
    m_end = 0;
    m_bufferStart = 0;
}

std::uint32_t CMatchFinder::Hash(std::uint32_t position) const
{
    // The product's top kHashBits bits become the head-table index, so equal three-byte prefixes
    // always share a chain.
    std::uint32_t const bytes = Load32(m_buffer.get() + position) & 0xFFFFFF;
    return (bytes * 0x9E3779B1u) >> (32 - kHashBits);
}

void CMatchFinder::MoveWindow()
{
    // Keeps exactly kWindowSize bytes of history before m_position; with position 196608 and end
    // 262144, the shift is 131072, leaving position 65536 and end 131072, while the stored stream
    // offsets stay valid.
    if (m_position <= kWindowSize)
        return;
    std::uint32_t const shift = m_position - static_cast<std::uint32_t>(kWindowSize);
    std::memmove(m_buffer.get(), m_buffer.get() + shift, m_end - shift);
    m_position -= shift;
    m_end -= shift;
    m_bufferStart += shift;
}

std::size_t CMatchFinder::Append(const std::uint8_t* in, std::size_t size)
{
    // If the buffer is full while m_position is still within the first window, MoveWindow does
    // nothing and count is 0, so the caller must encode before appending more.
    if (size != 0 && m_end == kBufferSize)
        MoveWindow();
    std::size_t const count = std::min(size, kBufferSize - m_end);
    if (count != 0) {
        std::memcpy(m_buffer.get() + m_end, in, count);
        m_end += static_cast<std::uint32_t>(count);
    }
    return count;
}

std::uint32_t CMatchFinder::LongestMatch(std::uint32_t position, std::uint32_t candidate, std::uint32_t maxLength,
                                         std::uint32_t atLeast, unsigned chainLimit, std::uint32_t niceLength,
                                         std::uint32_t& distance) const
{
    assert(maxLength <= m_end - position);
    if (maxLength <= atLeast || maxLength < kMinMatch)
        return 0;
    const std::uint8_t* const scan = m_buffer.get() + position;
    // The offset is truncated to 32 bits like the stored heads, so the unsigned subtraction gives
    // the right distance even after the stream passes 4 GiB.
    std::uint32_t const streamPosition = static_cast<std::uint32_t>(m_bufferStart) + position;
    // Capping at position keeps every match inside Data(), since nothing before Data()[0] is kept.
    std::uint32_t const maxDistance = std::min<std::uint32_t>(kWindowSize, position);
    // Starting at atLeast, or at 2 for a floor of three bytes, makes only longer matches count;
    // match[best] probes the byte such a match must also equal.
    std::uint32_t best = std::max(atLeast, kMinMatch - 1);
    std::uint32_t found = 0;
    std::uint32_t previousDistance = 0;
    std::uint32_t const scanStart = Load32(scan) & 0xFFFFFF;
    for (; chainLimit != 0; --chainLimit) {
        std::uint32_t const candidateDistance = streamPosition - candidate;
        // Distances grow along a chain; one that does not is a stale link.
        if (candidateDistance <= previousDistance || candidateDistance > maxDistance)
            break;
        previousDistance = candidateDistance;
        const std::uint8_t* const match = scan - candidateDistance;
        // Cheap rejections first: the byte that would make the match longer
        // than the best one, then the first three bytes.
        if (match[best] == scan[best] && (Load32(match) & 0xFFFFFF) == scanStart) {
            std::uint32_t const length = CommonLength(match, scan, maxLength);
            if (length > best) {
                best = length;
                found = candidateDistance;
                if (length >= niceLength || length == maxLength)
                    break;
            }
        }
        candidate = m_link[candidate & (kWindowSize - 1)];
    }
    // The distance is written only when a match is found.
    if (found == 0)
        return 0;
    distance = found;
    return best;
}

}

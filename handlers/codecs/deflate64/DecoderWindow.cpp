// Output buffer and history of the decoder.
#include "handlers/codecs/deflate64/DecoderWindow.h"

#include <algorithm>
#include <cassert>

namespace Deflate64 {

namespace {

// Room for new output after the history; three times the history keeps the
// cost of moving the history to about a third of a copy per output byte.
constexpr std::size_t kDecodeArea = 3 * kWindowSize;
// Below this much free room the history moves to the front, so that the fast
// decoding loop (which wants room for a whole match) rarely has to stop.
constexpr std::size_t kSlideThreshold = kWindowSize / 2;

}

CDecoderWindow::CDecoderWindow()
    : m_buffer(new std::uint8_t[kWindowSize + kDecodeArea + kCopyOverrun])
    , m_begin(m_buffer.get())
    , m_limit(m_begin + kWindowSize + kDecodeArea)
    , m_write(m_begin)
    , m_delivered(m_begin)
{
}

void CDecoderWindow::Reset()
{
    m_write = m_begin;
    m_delivered = m_begin;
}

std::size_t CDecoderWindow::Deliver(std::uint8_t* out, std::size_t capacity)
{
    std::size_t const count = std::min(capacity, Pending());
    if (count != 0) {
        std::memcpy(out, m_delivered, count);
        m_delivered += count;
    }
    return count;
}

void CDecoderWindow::MakeRoom()
{
    assert(Pending() == 0);
    if (Free() >= kSlideThreshold)
        return;
    std::size_t const keep = std::min(History(), kWindowSize);
    std::memmove(m_begin, m_write - keep, keep);
    m_write = m_begin + keep;
    m_delivered = m_write;
}

}

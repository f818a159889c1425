// The decoder's output buffer, which doubles as the history that matches copy from.
//
// Decoded bytes are written here first and handed to the caller from here, so
// the caller may offer output space of any size, down to one byte per call. The
// buffer holds the 64 KiB history plus a decode area; when the decode area runs
// low and everything has been handed over, the last 64 KiB move to the front.
// Memory stays fixed whatever the size of the stream.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Deflate64 {

class CDecoderWindow {
public:
    // Match copies move eight bytes at a time and may write this many bytes past
    // the end of the match; the buffer has that much room past its limit.
    static constexpr std::size_t kCopyOverrun = 8;

    CDecoderWindow();

    void Reset();

    std::uint8_t* Begin() const { return m_begin; }
    std::uint8_t* WritePosition() const { return m_write; }
    void SetWritePosition(std::uint8_t* position) { m_write = position; }
    std::uint8_t* Limit() const { return m_limit; }
    std::size_t Free() const { return static_cast<std::size_t>(m_limit - m_write); }
    // Bytes of history a match may reach back into.
    std::size_t History() const { return static_cast<std::size_t>(m_write - m_begin); }
    std::size_t Pending() const { return static_cast<std::size_t>(m_write - m_delivered); }

    // Copies waiting bytes to out; returns how many.
    std::size_t Deliver(std::uint8_t* out, std::size_t capacity);

    // Moves the history to the front when the decode area runs low. Only call
    // with nothing pending.
    void MakeRoom();

    // Writes a match at dst: length bytes from distance bytes back. The caller has
    // checked 1 <= distance <= History() and 1 <= length <= Limit() - dst.
    static std::uint8_t* CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length)
    {
        std::uint8_t const* src = dst - distance;
        std::uint8_t* const end = dst + length;
        if (distance >= 8) {
            // Each eight-byte step reads bytes written at least eight bytes ago,
            // so overlapping matches repeat correctly.
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            do
                *dst++ = *src++;
            while (dst < end);
        }
        return end;
    }

private:
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint8_t* m_begin;
    std::uint8_t* m_limit;
    std::uint8_t* m_write;
    std::uint8_t* m_delivered;
};

}

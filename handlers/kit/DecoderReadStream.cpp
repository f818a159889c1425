// The restartable decompressing stream.
#include "handlers/kit/DecoderReadStream.h"

#include "handlers/kit/Guarded.h"
#include "handlers/kit/MemoryStreams.h"

#include <algorithm>
#include <vector>

namespace {
// Size the scratch buffer is grown to when skipping by reading, so each Read call drops up to 64
// KiB.
constexpr std::size_t kSkipChunk = 1 << 16;
}

// Reads and throws away decoded bytes in pieces no larger than the scratch buffer, which is grown
// to 64 KiB but never shrunk. A read of 0 bytes means the end, so fewer than `count` may be
// skipped. A failing Read returns at once, with `skipped` holding what was dropped before it.
HRESULT CStreamDecoder::Skip(UInt64 count, std::vector<UInt8>& scratch, UInt64* skipped)
{
    *skipped = 0;
    if (scratch.size() < kSkipChunk)
        scratch.resize(kSkipChunk);
    while (*skipped < count) {
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(count - *skipped, scratch.size()));
        std::size_t got = 0;
        RINOK(Read(scratch.data(), want, &got));
        if (got == 0)
            break;
        *skipped += got;
    }
    return S_OK;
}

HRESULT MeasureDecodedLength(CStreamDecoder& decoder, UInt64 limit, UInt64* length)
{
    std::vector<UInt8> scratch;
    UInt64 decoded = 0;
    // Asking for one byte more than the limit tells a longer output apart from one of exactly
    // `limit` bytes. With limit 100, 101 bytes give S_FALSE and 100 bytes give length 100.
    // UINT64_MAX is passed unchanged because adding one would wrap to 0.
    RINOK(decoder.Skip(limit == UINT64_MAX ? limit : limit + 1, scratch, &decoded));
    if (decoded > limit)
        return S_FALSE;
    *length = decoded;
    return S_OK;
}

HRESULT CDecoderReadStream::Restart()
{
    // The old decoder is freed before the factory builds a new one, and the new one starts at
    // output 0. If the factory fails, m_decoder may stay null, and the next SkipTo restarts again.
    m_decoder.reset();
    m_decoded = 0;
    return m_factory(m_decoder);
}

HRESULT CDecoderReadStream::SkipTo(UInt64 target)
{
    // A decoder only moves forward, so a target behind it needs a fresh decoder from the start.
    if (!m_decoder || target < m_decoded)
        RINOK(Restart());
    if (m_decoded < target) {
        UInt64 skipped = 0;
        RINOK(m_decoder->Skip(target - m_decoded, m_scratch, &skipped));
        m_decoded += skipped;
        // Skipping fewer bytes than asked means the decoder reached the end, so its output length
        // is now known.
        if (m_decoded < target)
            m_length = m_decoded;
    }
    return S_OK;
}

HRESULT CDecoderReadStream::Read(void* data, UInt32 size, UInt32* processed)
{
    return Guarded([&]() -> HRESULT {
        if (processed)
            *processed = 0;
        // At or past a known length, the call returns 0 bytes without touching the decoder.
        if (size == 0 || (m_length && m_position >= *m_length))
            return S_OK;
        RINOK(SkipTo(m_position));
        // SkipTo stopped short because the data ends before m_position, so 0 bytes are returned.
        if (m_decoded != m_position)
            return S_OK; // past the end
        std::size_t got = 0;
        RINOK(m_decoder->Read(static_cast<UInt8*>(data), size, &got));
        // A read of 0 bytes marks the end, which fixes the length.
        if (got == 0)
            m_length = m_decoded;
        m_decoded += got;
        m_position += got;
        if (processed)
            *processed = static_cast<UInt32>(got);
        return S_OK;
    });
}

HRESULT CDecoderReadStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    return Guarded([&]() -> HRESULT {
        // SkipTo(UINT64_MAX) decodes to the end, which records m_length. A later read at an
        // earlier position then restarts the decoder.
        if (origin == STREAM_SEEK_END && !m_length) {
            // The length is known only once everything has been decoded.
            RINOK(SkipTo(UINT64_MAX));
        }
        UInt64 position = 0;
        RINOK(ResolveSeek(offset, origin, m_position, m_length.value_or(0), &position));
        m_position = position;
        if (newPosition)
            *newPosition = m_position;
        return S_OK;
    });
}

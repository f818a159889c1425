// The restartable decompressing stream.
#include "handlers/kit/DecoderReadStream.h"

#include "handlers/kit/Guarded.h"
#include "handlers/kit/MemoryStreams.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::size_t kSkipChunk = 1 << 16;
}

HRESULT MeasureDecodedLength(CStreamDecoder& decoder, UInt64 limit, UInt64* length)
{
    std::vector<UInt8> scratch(kSkipChunk);
    UInt64 total = 0;
    for (;;) {
        if (total > limit)
            return S_FALSE;
        std::size_t got = 0;
        RINOK(decoder.Read(scratch.data(), scratch.size(), &got));
        if (got == 0)
            break;
        total += got;
    }
    *length = total;
    return S_OK;
}

HRESULT CDecoderReadStream::Restart()
{
    m_decoder.reset();
    m_decoded = 0;
    return m_factory(m_decoder);
}

HRESULT CDecoderReadStream::SkipTo(UInt64 target)
{
    if (!m_decoder || target < m_decoded)
        RINOK(Restart());
    std::vector<UInt8> scratch;
    while (m_decoded < target) {
        if (scratch.empty())
            scratch.resize(kSkipChunk);
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(target - m_decoded, scratch.size()));
        std::size_t got = 0;
        RINOK(m_decoder->Read(scratch.data(), want, &got));
        if (got == 0) {
            m_length = m_decoded;
            break;
        }
        m_decoded += got;
    }
    return S_OK;
}

HRESULT CDecoderReadStream::Read(void* data, UInt32 size, UInt32* processed)
{
    return Guarded([&]() -> HRESULT {
        if (processed)
            *processed = 0;
        if (size == 0 || (m_length && m_position >= *m_length))
            return S_OK;
        RINOK(SkipTo(m_position));
        if (m_decoded != m_position)
            return S_OK; // past the end
        std::size_t got = 0;
        RINOK(m_decoder->Read(static_cast<UInt8*>(data), size, &got));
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

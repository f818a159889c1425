// Buffered archive reading.
#include "handlers/formats/zip/ZipInput.h"

#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <cstring>

namespace {
// Large enough that per-call costs vanish, small enough to stay out of the way.
constexpr std::size_t kBufferSize = 1 << 20;
}

CZipInput::CZipInput(ISeekReadStream* stream, UInt64 length)
    : m_stream(stream)
    , m_length(length)
{
}

// m_streamPosition starts at UINT64_MAX, so the first read always seeks; after that a seek is
// skipped when the stream already stands at the position.
HRESULT CZipInput::ReadFromStream(UInt64 position, void* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    if (m_streamPosition != position) {
        UInt64 reached = 0;
        RINOK(m_stream->Seek(static_cast<Int64>(position), STREAM_SEEK_SET, &reached));
        if (reached != position)
            return E_FAIL;
        m_streamPosition = position;
    }
    std::size_t got = 0;
    HRESULT const result = ReadFully(m_stream, data, size, &got);
    // The stream position advances by the bytes received even when the read fails, so the next
    // call seeks only if needed.
    m_streamPosition += got;
    *processed = got;
    return result;
}

HRESULT CZipInput::Read(void* data, std::size_t size, std::size_t* processed)
{
    auto* out = static_cast<UInt8*>(data);
    std::size_t done = 0;
    // Reading stops at m_length, so a request past the end returns fewer bytes with S_OK.
    while (done < size) {
        if (m_position >= m_length)
            break;
        // Bytes already in the buffer are served first. For example, with the buffer holding 0 to
        // 1 MiB, a 100-byte read at 1 MiB minus 10 copies 10 bytes here, then refills at 1 MiB for
        // the other 90.
        if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferSize) {
            std::size_t const offset = static_cast<std::size_t>(m_position - m_bufferStart);
            std::size_t const count = std::min(size - done, m_bufferSize - offset);
            std::memcpy(out + done, m_buffer.data() + offset, count);
            done += count;
            m_position += count;
            continue;
        }
        std::size_t const wanted = size - done;
        // A direct read leaves the buffer untouched and ends the loop, since ReadFully returns
        // fewer bytes only at the end.
        if (wanted >= kBufferSize || wanted >= m_length) {
            // Large reads go straight to the caller's memory.
            std::size_t got = 0;
            HRESULT const result = ReadFromStream(m_position, out + done, wanted, &got);
            done += got;
            m_position += got;
            if (result != S_OK) {
                *processed = done;
                return result;
            }
            break;
        }
        if (m_buffer.empty())
            m_buffer.resize(static_cast<std::size_t>(std::min<UInt64>(kBufferSize, std::max<UInt64>(m_length, 1))));
        std::size_t got = 0;
        m_bufferStart = m_position;
        // The new start is set before the read, so even a partial read that fails leaves
        // m_bufferSize describing valid bytes.
        m_bufferSize = 0;
        HRESULT const result = ReadFromStream(m_position, m_buffer.data(), m_buffer.size(), &got);
        m_bufferSize = got;
        if (result != S_OK) {
            *processed = done;
            return result;
        }
        // No bytes before m_length means the stream ended early; breaking here stops an endless
        // loop.
        if (got == 0)
            break;
    }
    *processed = done;
    return S_OK;
}

HRESULT CZipInput::ReadExactly(void* data, std::size_t size)
{
    std::size_t processed = 0;
    RINOK(Read(data, size, &processed));
    return processed == size ? S_OK : S_FALSE;
}

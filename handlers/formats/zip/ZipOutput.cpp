// Buffered archive output.
#include "handlers/formats/zip/ZipOutput.h"

#include "handlers/kit/StreamUtils.h"

#include <cstring>

namespace {
// Writes that would overflow a buffer of this size flush it first. A write of this size or more
// then goes straight to the stream.
constexpr std::size_t kBufferSize = 1 << 20;
}

HRESULT CZipOutput::Init(IWriteStream* stream)
{
    // The stream is held for every write. Seeking is only used by Patch.
    m_stream = stream;
    CComPtr<ISeekWriteStream> seekable;
    if (stream->QueryInterface(ISeekWriteStream::kInterfaceId, reinterpret_cast<void**>(seekable.Out())) == S_OK && seekable) {
        UInt64 position = 0;
        // The current position becomes the starting offset, so bytes already in the stream count
        // toward Position. If the stream cannot report it, the output is treated as not seekable
        // and counts from 0.
        if (seekable->Seek(0, STREAM_SEEK_CUR, &position) == S_OK) {
            m_seekable = seekable;
            m_position = position;
        }
    }
    m_buffer.reserve(kBufferSize);
    return S_OK;
}

HRESULT CZipOutput::Write(const void* data, std::size_t size)
{
    auto const* bytes = static_cast<const UInt8*>(data);
    // The position counts bytes still sitting in the buffer, so it is always the offset the next
    // byte will have in the stream.
    m_position += size;
    if (m_buffer.size() + size <= kBufferSize) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        return S_OK;
    }
    // Flushing first keeps the bytes in order. With 900 KiB buffered, a 200 KiB write flushes the
    // 900 KiB and then buffers the 200 KiB.
    RINOK(Flush());
    if (size >= kBufferSize)
        return WriteFully(m_stream, bytes, size);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return S_OK;
}

HRESULT CZipOutput::Flush()
{
    if (m_buffer.empty())
        return S_OK;
    HRESULT const result = WriteFully(m_stream, m_buffer.data(), m_buffer.size());
    // The buffer is emptied even when the write failed.
    m_buffer.clear();
    return result;
}

HRESULT CZipOutput::Patch(UInt64 position, std::vector<UInt8> const& data)
{
    if (!m_seekable)
        return E_NOTIMPL;
    // The buffered bytes must reach the stream before seeking. Otherwise they would land at the
    // patched position.
    RINOK(Flush());
    UInt64 reached = 0;
    RINOK(m_seekable->Seek(static_cast<Int64>(position), STREAM_SEEK_SET, &reached));
    RINOK(WriteFully(m_seekable, data.data(), data.size()));
    // After the flush, m_position is the end of everything written, so seeking there resumes
    // appending.
    return m_seekable->Seek(static_cast<Int64>(m_position), STREAM_SEEK_SET, &reached);
}

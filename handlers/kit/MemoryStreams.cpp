// Memory and window streams.
#include "handlers/kit/MemoryStreams.h"

#include "platform/base/Win32Errors.h"

#include <algorithm>
#include <cstring>

// No upper bound is checked: a position past the end is accepted, and the readers here return 0
// bytes there.
HRESULT ResolveSeek(Int64 offset, UInt32 origin, UInt64 current, UInt64 end, UInt64* position)
{
    UInt64 base;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = current;
        break;
    case STREAM_SEEK_END:
        base = end;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // The magnitude of a negative offset is taken as -(offset + 1) + 1, so INT64_MIN is never
    // negated. With offset -5, a base of 3 fails (5 > 3), while a base of 5 gives position 0.
    if (offset < 0 && UInt64(-(offset + 1)) + 1 > base)
        return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
    *position = base + static_cast<UInt64>(offset);
    return S_OK;
}

HRESULT CBufferReadStream::Read(void* data, UInt32 size, UInt32* processed)
{
    // A position past the end leaves nothing available, so the read gives 0 bytes with S_OK.
    UInt64 const available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    UInt32 const count = static_cast<UInt32>(std::min<UInt64>(size, available));
    if (count)
        std::memcpy(data, m_data.data() + m_position, count);
    m_position += count;
    if (processed)
        *processed = count;
    return S_OK;
}

HRESULT CBufferReadStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    // ResolveSeek writes the position only on success, so a failed seek leaves m_position
    // unchanged.
    RINOK(ResolveSeek(offset, origin, m_position, m_data.size(), &m_position));
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT CBufferReadStream::GetSize(UInt64* size)
{
    *size = m_data.size();
    return S_OK;
}

// Writing past the end grows the buffer, and resize zero-fills any gap. With size 10, a seek to 20
// and a 4-byte write give size 24, with bytes 10..19 zero.
HRESULT CBufferWriteStream::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (m_position + size > m_data.size())
        m_data.resize(m_position + size);
    if (size)
        std::memcpy(m_data.data() + m_position, data, size);
    m_position += size;
    if (processed)
        *processed = size;
    return S_OK;
}

HRESULT CBufferWriteStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    RINOK(ResolveSeek(offset, origin, m_position, m_data.size(), &m_position));
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

// Truncates or zero-extends the buffer; the position is not moved and may end up past the end.
HRESULT CBufferWriteStream::SetSize(UInt64 newSize)
{
    m_data.resize(newSize);
    return S_OK;
}

// Reads are clipped to the window. With size 100 and position 90, a request for 50 bytes reads 10.
HRESULT CSubReadStream::Read(void* data, UInt32 size, UInt32* processed)
{
    if (processed)
        *processed = 0;
    if (m_position >= m_size)
        return S_OK;
    UInt32 const wanted = static_cast<UInt32>(std::min<UInt64>(size, m_size - m_position));
    // The parent may be shared with other windows: position it before every read.
    UInt64 reached = 0;
    RINOK(m_parent->Seek(static_cast<Int64>(m_offset + m_position), STREAM_SEEK_SET, &reached));
    UInt32 got = 0;
    // The parent's result is passed on as it is, and the position still advances by whatever bytes
    // came.
    HRESULT const result = m_parent->Read(data, wanted, &got);
    m_position += got;
    if (processed)
        *processed = got;
    return result;
}

// Seeks are relative to the window: STREAM_SEEK_END means m_size, and the parent is not touched
// until the next read.
HRESULT CSubReadStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    RINOK(ResolveSeek(offset, origin, m_position, m_size, &m_position));
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT CSubReadStream::GetSize(UInt64* size)
{
    *size = m_size;
    return S_OK;
}

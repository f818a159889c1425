// Sources and sinks of item data.
#include "handlers/formats/zip/ZipDataStreams.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <cstring>

HRESULT CZipRangeSource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    // The read is capped at the bytes left in the range, so a larger buffer never reads past the
    // item; once m_left is 0, reporting 0 bytes signals the end.
    std::size_t const wanted = static_cast<std::size_t>(std::min<UInt64>(size, m_left));
    if (wanted == 0)
        return S_OK;
    std::size_t got = 0;
    RINOK(m_input.ReadAt(m_position, data, wanted, &got));
    // Bytes are still owed here, so a read that returns nothing means the archive ends inside the
    // item.
    if (got == 0)
        return kDataErrorResult; // the archive ends inside the item
    m_position += got;
    m_left -= got;
    *processed = got;
    return S_OK;
}

CZipSink::CZipSink(UInt64 limit, IWriteStream* stream, std::span<UInt8> memory)
    : m_limit(limit)
    , m_stream(stream)
    , m_memory(memory)
{
}

HRESULT CZipSink::Write(const UInt8* data, std::size_t size)
{
    if (size == 0)
        return S_OK;
    // m_written never exceeds m_limit, so the subtraction cannot wrap; for example, limit 100,
    // written 90 and size 20 gives 20 > 10, which is a data error.
    if (size > m_limit - m_written)
        return kDataErrorResult;
    if (!m_stream && !m_memory.empty()) {
        if (size > m_memory.size() - m_written)
            return E_FAIL; // the caller's memory is smaller than it promised
        std::memcpy(m_memory.data() + m_written, data, size);
    }
    // The CRC and count advance even when the bytes go nowhere, so a test run still verifies the
    // item.
    m_crc.Update(data, size);
    m_written += size;
    if (m_stream)
        RINOK(WriteFully(m_stream, data, size));
    if (m_onWrite)
        return m_onWrite(size);
    return S_OK;
}

UInt8* CZipSink::ReserveDirect(std::size_t size)
{
    // Lending is allowed only to a memory sink before any write, so the decoder's output lands at
    // offset 0.
    if (m_stream || m_memory.size() < size || m_written != 0)
        return nullptr;
    return m_memory.data();
}

HRESULT CZipSink::CommitDirect(std::size_t size)
{
    // CommitDirect sets the count rather than adding to it and hashes the first `size` bytes of
    // the lent storage; CommitDirect(0) leaves the sink empty.
    if (size > m_limit)
        return kDataErrorResult;
    m_crc.Update(m_memory.data(), size);
    m_written = size;
    if (m_onWrite)
        return m_onWrite(size);
    return S_OK;
}

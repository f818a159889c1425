// Sources and sinks of item data.
#include "handlers/formats/zip/ZipDataStreams.h"

#include "handlers/formats/zip/ZipItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <cstring>

HRESULT CZipSource::Drain()
{
    UInt8 buffer[16384];
    for (;;) {
        std::size_t got = 0;
        RINOK(Read(buffer, sizeof(buffer), &got));
        if (got == 0)
            return S_OK;
    }
}

HRESULT CZipRangeSource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    std::size_t const wanted = static_cast<std::size_t>(std::min<UInt64>(size, m_left));
    if (wanted == 0)
        return S_OK;
    std::size_t got = 0;
    RINOK(m_input.ReadAt(m_position, data, wanted, &got));
    if (got == 0)
        return kItemDataError; // the archive ends inside the item
    m_position += got;
    m_left -= got;
    *processed = got;
    return S_OK;
}

HRESULT CZipMemorySource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    std::size_t const count = std::min(size, m_data.size());
    if (count)
        std::memcpy(data, m_data.data(), count);
    m_data = m_data.subspan(count);
    *processed = count;
    return S_OK;
}

CZipSink::CZipSink(UInt64 limit, IWriteStream* stream, std::vector<UInt8>* memory)
    : m_limit(limit)
    , m_stream(stream)
    , m_memory(memory)
{
}

HRESULT CZipSink::Write(const UInt8* data, std::size_t size)
{
    if (size == 0)
        return S_OK;
    if (size > m_limit - m_written)
        return kItemDataError;
    m_crc.Update(data, size);
    m_written += size;
    if (m_stream)
        RINOK(WriteFully(m_stream, data, size));
    else if (m_memory)
        m_memory->insert(m_memory->end(), data, data + size);
    if (m_onWrite)
        return m_onWrite(size);
    return S_OK;
}

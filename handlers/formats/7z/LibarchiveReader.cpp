// libarchive reading over a seekable stream.
#include "handlers/formats/7z/LibarchiveReader.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>

namespace {
constexpr std::size_t kReadChunk = 1 << 16;
}

CLibarchiveReader::~CLibarchiveReader()
{
    if (m_archive)
        archive_read_free(m_archive);
}

HRESULT CLibarchiveReader::Open(ISeekReadStream* stream)
{
    // Open may be called again to start a new pass, so any earlier archive is freed first; the
    // stream failure is reset so a failure from a former pass is not reported for this one.
    if (m_archive)
        archive_read_free(m_archive);
    m_stream = stream;
    m_buffer.resize(kReadChunk);
    m_position = 0;
    m_streamFailure = S_OK;
    RINOK(GetStreamLength(stream, &m_length));
    m_archive = archive_read_new();
    if (!m_archive)
        return E_OUTOFMEMORY;
    archive_read_support_format_7zip(m_archive);
    // The callbacks are static and get this reader back as `self`, through which they reach the
    // stream, the buffer and the position.
    archive_read_set_callback_data(m_archive, this);
    archive_read_set_read_callback(m_archive, ReadCallback);
    archive_read_set_seek_callback(m_archive, SeekCallback);
    archive_read_set_skip_callback(m_archive, SkipCallback);
    // When a callback recorded a failure of our stream, that failure is returned in place of a
    // generic data error.
    if (archive_read_open1(m_archive) != ARCHIVE_OK)
        return m_streamFailure != S_OK ? m_streamFailure : kDataErrorResult;
    return S_OK;
}

HRESULT CLibarchiveReader::Next(archive_entry** entry)
{
    int const status = archive_read_next_header(m_archive, entry);
    if (status == ARCHIVE_EOF)
        return S_FALSE;
    // A warning from libarchive still yields the entry, so it counts as success.
    if (status == ARCHIVE_OK || status == ARCHIVE_WARN)
        return S_OK;
    return m_streamFailure != S_OK ? m_streamFailure : kDataErrorResult;
}

HRESULT CLibarchiveReader::ReadData(void* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    la_ssize_t const got = archive_read_data(m_archive, data, size);
    if (got >= 0) {
        *processed = static_cast<std::size_t>(got);
        return S_OK;
    }
    if (m_streamFailure != S_OK)
        return m_streamFailure;
    std::string const text = ErrorText();
    // Without a stream failure, libarchive's message is the only hint of the cause: text that
    // mentions a CRC becomes a CRC error, anything else a data error.
    return text.find("CRC") != std::string::npos ? kCrcErrorResult : kDataErrorResult;
}

std::string CLibarchiveReader::ErrorText() const
{
    const char* text = m_archive ? archive_error_string(m_archive) : nullptr;
    return text ? text : "";
}

la_ssize_t CLibarchiveReader::ReadCallback(archive*, void* self, const void** buffer)
{
    auto* reader = static_cast<CLibarchiveReader*>(self);
    *buffer = reader->m_buffer.data();
    // The seek and skip callbacks only move m_position, so each read first seeks the stream there;
    // a read of fewer bytes, down to 0 at the end of the stream, is passed on as it came.
    HRESULT result = SeekTo(reader->m_stream, reader->m_position);
    std::size_t got = 0;
    if (result == S_OK)
        result = ReadFully(reader->m_stream, reader->m_buffer.data(), reader->m_buffer.size(), &got);
    if (result != S_OK) {
        reader->m_streamFailure = result;
        return -1;
    }
    reader->m_position += got;
    return static_cast<la_ssize_t>(got);
}

la_int64_t CLibarchiveReader::SeekCallback(archive*, void* self, la_int64_t offset, int whence)
{
    auto* reader = static_cast<CLibarchiveReader*>(self);
    Int64 base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<Int64>(reader->m_position);
        break;
    case SEEK_END:
        base = static_cast<Int64>(reader->m_length);
        break;
    default:
        return ARCHIVE_FATAL;
    }
    // For example, SEEK_END with offset -32 on a 1000-byte stream gives 968; a target before 0
    // fails, one past the end is accepted.
    Int64 const target = base + offset;
    if (target < 0)
        return ARCHIVE_FATAL;
    reader->m_position = static_cast<UInt64>(target);
    return target;
}

la_int64_t CLibarchiveReader::SkipCallback(archive*, void* self, la_int64_t request)
{
    auto* reader = static_cast<CLibarchiveReader*>(self);
    if (request <= 0)
        return 0;
    // Skipping stops at the end of the stream: at position 900 of 1000, a request of 500 moves 100
    // and reports 100 skipped.
    UInt64 const left = reader->m_length > reader->m_position ? reader->m_length - reader->m_position : 0;
    UInt64 const step = std::min<UInt64>(left, static_cast<UInt64>(request));
    reader->m_position += step;
    return static_cast<la_int64_t>(step);
}

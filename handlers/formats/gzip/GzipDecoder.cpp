// gzip decoding with zlib's raw inflate; headers and trailers are read here.
#include "handlers/formats/gzip/GzipDecoder.h"

#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>

CGzipDecoder::CGzipDecoder(ISeekReadStream* stream)
    : m_input(stream, 0)
{
}

CGzipDecoder::~CGzipDecoder()
{
    if (m_zlibReady)
        inflateEnd(&m_zlib);
}

HRESULT CGzipDecoder::Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    std::unique_ptr<CGzipDecoder> gzip(new CGzipDecoder(stream));
    // Raw deflate (negative window bits): the gzip framing is handled here.
    if (inflateInit2(&gzip->m_zlib, -MAX_WBITS) != Z_OK)
        return E_OUTOFMEMORY;
    gzip->m_zlibReady = true;
    decoder = std::move(gzip);
    return S_OK;
}

HRESULT CGzipDecoder::StartMember()
{
    CGzipMemberHeader header;
    HRESULT const result = ReadGzipMemberHeader(m_input, header);
    if (FAILED(result))
        return result;
    if (result == S_FALSE) {
        // Anything after a complete member that is not another member is ignored.
        if (m_firstMember)
            return kDataErrorResult;
        m_state = State::Done;
        return S_OK;
    }
    if (inflateReset(&m_zlib) != Z_OK)
        return kDataErrorResult;
    m_crc = 0;
    m_memberSize = 0;
    m_state = State::Data;
    return S_OK;
}

HRESULT CGzipDecoder::CheckTrailer()
{
    UInt8 trailer[8];
    HRESULT const result = m_input.ReadBytes(trailer, sizeof(trailer));
    if (result == S_FALSE)
        return kDataErrorResult;
    RINOK(result);
    UInt32 const crc = UInt32(trailer[0]) | (UInt32(trailer[1]) << 8) | (UInt32(trailer[2]) << 16) | (UInt32(trailer[3]) << 24);
    UInt32 const size = UInt32(trailer[4]) | (UInt32(trailer[5]) << 8) | (UInt32(trailer[6]) << 16) | (UInt32(trailer[7]) << 24);
    if (crc != m_crc)
        return kCrcErrorResult;
    if (size != m_memberSize)
        return kDataErrorResult;
    m_firstMember = false;
    m_state = State::Header;
    return S_OK;
}

HRESULT CGzipDecoder::Inflate(UInt8* data, std::size_t size, std::size_t* processed)
{
    RINOK(m_input.Fill());
    std::size_t const available = m_input.Available();
    if (available == 0)
        return kDataErrorResult; // the deflate stream is cut short
    m_zlib.next_in = const_cast<Bytef*>(m_input.Data());
    m_zlib.avail_in = static_cast<uInt>(available);
    m_zlib.next_out = data;
    m_zlib.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
    uInt const outBefore = m_zlib.avail_out;
    int const status = inflate(&m_zlib, Z_NO_FLUSH);
    std::size_t const consumed = available - m_zlib.avail_in;
    std::size_t const produced = outBefore - m_zlib.avail_out;
    m_input.Consume(consumed);
    m_crc = UpdateCrc32(m_crc, data, produced);
    m_memberSize += static_cast<UInt32>(produced);
    *processed = produced;
    switch (status) {
    case Z_STREAM_END:
        m_state = State::Trailer;
        return S_OK;
    case Z_OK:
        return S_OK;
    case Z_BUF_ERROR:
        // No progress with input and output space at hand means the data is bad.
        return (consumed || produced) ? S_OK : kDataErrorResult;
    case Z_MEM_ERROR:
        return E_OUTOFMEMORY;
    default:
        return kDataErrorResult;
    }
}

HRESULT CGzipDecoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    // A failure stays: the decoder cannot resynchronise after it.
    if (m_failure != S_OK)
        return m_failure;
    HRESULT result = S_OK;
    while (result == S_OK && *processed == 0 && size && m_state != State::Done) {
        switch (m_state) {
        case State::Header:
            result = StartMember();
            break;
        case State::Data:
            result = Inflate(data, size, processed);
            break;
        case State::Trailer:
            result = CheckTrailer();
            break;
        case State::Done:
            break;
        }
    }
    m_failure = result;
    return result;
}

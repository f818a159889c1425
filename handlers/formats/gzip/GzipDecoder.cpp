// gzip decoding: headers and trailers are read here, the deflate data goes
// through the codec layer's inflater.
#include "handlers/formats/gzip/GzipDecoder.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>

CGzipDecoder::CGzipDecoder(ISeekReadStream* stream)
    : m_input(stream, 0)
{
}

HRESULT CGzipDecoder::Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    std::unique_ptr<CGzipDecoder> gzip(new CGzipDecoder(stream));
    RINOK(Codec::CreateDecoder(Codec::EMethod::Deflate, {}, gzip->m_inflater));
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
    if (!m_inflater->Reset())
        return E_OUTOFMEMORY;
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
    Codec::CCodeBuffers buffers { m_input.Data(), available, data, size };
    Codec::EStatus const status = m_inflater->Code(buffers, Codec::EInput::More);
    std::size_t const consumed = available - buffers.inSize;
    std::size_t const produced = size - buffers.outSize;
    m_input.Consume(consumed);
    m_crc = UpdateCrc32(m_crc, data, produced);
    m_memberSize += static_cast<UInt32>(produced);
    *processed = produced;
    if (status == Codec::EStatus::End)
        m_state = State::Trailer;
    else if (status != Codec::EStatus::Ok)
        return Codec::ResultOf(status);
    else if (consumed == 0 && produced == 0)
        return kDataErrorResult; // no progress with input and room at hand: the data is bad
    return S_OK;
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

// bzip2 decoding over libbz2.
#include "handlers/formats/bzip2/Bzip2Decoder.h"

#include "handlers/kit/ItemErrors.h"

#include <algorithm>

namespace {
constexpr std::size_t kMagicLength = 4;
}

bool IsBzip2StreamStart(const UInt8* bytes)
{
    return bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h' && bytes[3] >= '1' && bytes[3] <= '9';
}

HRESULT CBzip2Decoder::Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    decoder.reset(new CBzip2Decoder(stream));
    return S_OK;
}

CBzip2Decoder::~CBzip2Decoder()
{
    EndStream();
}

void CBzip2Decoder::EndStream()
{
    if (m_streamOpen)
        BZ2_bzDecompressEnd(&m_bzip);
    m_streamOpen = false;
}

HRESULT CBzip2Decoder::StartStream()
{
    UInt8 magic[kMagicLength];
    HRESULT const result = m_input.ReadBytes(magic, sizeof(magic));
    if (FAILED(result))
        return result;
    if (result == S_FALSE || !IsBzip2StreamStart(magic)) {
        // After a complete stream, anything that is not another stream is ignored.
        if (m_firstStream)
            return kDataErrorResult;
        m_done = true;
        return S_OK;
    }
    m_bzip = {};
    // small = 0: the faster decoder; its memory is bounded by the 900k block size.
    int const status = BZ2_bzDecompressInit(&m_bzip, 0, 0);
    if (status != BZ_OK)
        return status == BZ_MEM_ERROR ? E_OUTOFMEMORY : E_FAIL;
    m_streamOpen = true;
    // The magic was consumed here; hand it to libbz2 first.
    char output = 0;
    m_bzip.next_in = reinterpret_cast<char*>(magic);
    m_bzip.avail_in = sizeof(magic);
    m_bzip.next_out = &output;
    m_bzip.avail_out = 0;
    int const fed = BZ2_bzDecompress(&m_bzip);
    if (fed != BZ_OK || m_bzip.avail_in != 0)
        return kDataErrorResult;
    return S_OK;
}

HRESULT CBzip2Decoder::Decode(UInt8* data, std::size_t size, std::size_t* processed)
{
    RINOK(m_input.Fill());
    std::size_t const available = m_input.Available();
    if (available == 0)
        return kDataErrorResult; // the stream is cut short
    m_bzip.next_in = const_cast<char*>(reinterpret_cast<const char*>(m_input.Data()));
    m_bzip.avail_in = static_cast<unsigned>(available);
    m_bzip.next_out = reinterpret_cast<char*>(data);
    m_bzip.avail_out = static_cast<unsigned>(std::min<std::size_t>(size, UINT32_MAX));
    unsigned const outBefore = m_bzip.avail_out;
    int const status = BZ2_bzDecompress(&m_bzip);
    std::size_t const consumed = available - m_bzip.avail_in;
    std::size_t const produced = outBefore - m_bzip.avail_out;
    m_input.Consume(consumed);
    *processed = produced;
    switch (status) {
    case BZ_STREAM_END:
        EndStream();
        m_firstStream = false;
        return S_OK;
    case BZ_OK:
        return (consumed || produced) ? S_OK : kDataErrorResult;
    case BZ_MEM_ERROR:
        return E_OUTOFMEMORY;
    default:
        // libbz2 reports bad data and CRC mismatches alike as BZ_DATA_ERROR.
        return kDataErrorResult;
    }
}

HRESULT CBzip2Decoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    if (m_failure != S_OK)
        return m_failure;
    HRESULT result = S_OK;
    while (result == S_OK && *processed == 0 && size && !m_done) {
        if (!m_streamOpen)
            result = StartStream();
        else
            result = Decode(data, size, processed);
    }
    m_failure = result;
    return result;
}

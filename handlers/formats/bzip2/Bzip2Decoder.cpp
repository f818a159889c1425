// bzip2 files decoded stream by stream.
#include "handlers/formats/bzip2/Bzip2Decoder.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>

namespace {
constexpr std::size_t kMagicLength = 4;
}

// Reads exactly four bytes, so the caller must have at least four readable bytes at `bytes`; the
// fourth byte is the block size digit, 1 to 9.
bool IsBzip2StreamStart(const UInt8* bytes)
{
    return bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h' && bytes[3] >= '1' && bytes[3] <= '9';
}

HRESULT CBzip2Decoder::Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    decoder.reset(new CBzip2Decoder(stream));
    return S_OK;
}

// Called before each stream. A short read (S_FALSE) or a wrong magic fails the file only if no
// stream has ended yet; after that it sets m_done, which ends Read quietly. For later streams, the
// one decoder is reset and reused.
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
    if (m_decoder) {
        if (!m_decoder->Reset())
            return E_OUTOFMEMORY;
    } else {
        RINOK(Codec::CreateDecoder(Codec::EMethod::BZip2, {}, m_decoder));
    }
    m_streamOpen = true;
    // The magic was consumed here; hand it to the decoder first.
    UInt8 none = 0;
    // The output is empty, so the decoder may only take in the magic. Any of the four bytes left
    // unconsumed, or a status other than Ok, is a data error.
    Codec::CCodeBuffers buffers { magic, sizeof(magic), &none, 0 };
    if (m_decoder->Code(buffers, Codec::EInput::More) != Codec::EStatus::Ok || buffers.inSize != 0)
        return kDataErrorResult;
    return S_OK;
}

HRESULT CBzip2Decoder::Decode(UInt8* data, std::size_t size, std::size_t* processed)
{
    RINOK(m_input.Fill());
    std::size_t const available = m_input.Available();
    if (available == 0)
        return kDataErrorResult; // the stream is cut short
    Codec::CCodeBuffers buffers { m_input.Data(), available, data, size };
    // Only one Code call per Read step. At End the bytes produced in that call are still returned,
    // and clearing m_streamOpen makes the next step call StartStream.
    Codec::EStatus const status = m_decoder->Code(buffers, Codec::EInput::More);
    std::size_t const consumed = available - buffers.inSize;
    std::size_t const produced = size - buffers.outSize;
    m_input.Consume(consumed);
    *processed = produced;
    if (status == Codec::EStatus::End) {
        m_streamOpen = false;
        m_firstStream = false;
        return S_OK;
    }
    if (status != Codec::EStatus::Ok)
        return Codec::ResultOf(status);
    // If the decoder neither consumed nor produced anything, it is treated as a data error;
    // otherwise the loop in Read would never end.
    return (consumed || produced) ? S_OK : kDataErrorResult;
}

HRESULT CBzip2Decoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    if (m_failure != S_OK)
        return m_failure;
    HRESULT result = S_OK;
    // Loops until output appears, an error occurs or all streams are done. A stream end that
    // yields zero bytes loops on to the next magic. A zero `size` returns S_OK with nothing read.
    while (result == S_OK && *processed == 0 && size && !m_done) {
        if (!m_streamOpen)
            result = StartStream();
        else
            result = Decode(data, size, processed);
    }
    // The result is sticky: after a failure, every later Read returns the same error without
    // touching the input.
    m_failure = result;
    return result;
}

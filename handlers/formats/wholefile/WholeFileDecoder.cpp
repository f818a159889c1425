// Whole-file decoding from an archive stream.
#include "handlers/formats/wholefile/WholeFileDecoder.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/kit/ItemErrors.h"

// On failure the decoder argument is left as it was; on success it owns the new coder.
HRESULT CWholeFileDecoder::Create(ISeekReadStream* stream, Codec::EMethod method,
                                  Codec::CDecoderParams const& params, std::unique_ptr<CStreamDecoder>& decoder)
{
    std::unique_ptr<Codec::CCoder> coder;
    RINOK(Codec::CreateDecoder(method, params, coder));
    decoder.reset(new CWholeFileDecoder(stream, std::move(coder)));
    return S_OK;
}

HRESULT CWholeFileDecoder::Step(UInt8* data, std::size_t size, std::size_t* processed)
{
    // When the buffer is still empty after a refill, the coder is told that the input has ended,
    // so it can finish, or fail if it expected more.
    RINOK(m_input.Fill());
    std::size_t const available = m_input.Available();
    Codec::CCodeBuffers buffers { m_input.Data(), available, data, size };
    Codec::EStatus const status = m_coder->Code(buffers, available ? Codec::EInput::More : Codec::EInput::End);
    // The count comes from what the coder left unconsumed, which the buffer then drops.
    std::size_t const consumed = available - buffers.inSize;
    m_input.Consume(consumed);
    *processed = size - buffers.outSize;
    if (status == Codec::EStatus::End) {
        m_done = true;
        return S_OK;
    }
    if (status != Codec::EStatus::Ok)
        return Codec::ResultOf(status);
    // A coder that takes nothing, gives nothing and has not ended is stuck.
    if (consumed == 0 && *processed == 0)
        return kDataErrorResult;
    return S_OK;
}

// Loops until there is some output, the end or an error. A failure is kept and returned by every
// later call. After the end, or with a size of 0, it returns S_OK with nothing read.
HRESULT CWholeFileDecoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    if (m_failure != S_OK)
        return m_failure;
    HRESULT result = S_OK;
    while (result == S_OK && *processed == 0 && size && !m_done)
        result = Step(data, size, processed);
    m_failure = result;
    return result;
}

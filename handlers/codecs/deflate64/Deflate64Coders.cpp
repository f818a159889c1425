// Deflate64 status codes mapped onto the coder interface.
#include "handlers/codecs/deflate64/Deflate64Coders.h"

#include <new>

namespace Codec {

std::unique_ptr<CDeflate64DecoderCoder> CDeflate64DecoderCoder::Create()
{
    try {
        return std::unique_ptr<CDeflate64DecoderCoder>(new CDeflate64DecoderCoder);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

bool CDeflate64DecoderCoder::Reset()
{
    m_decoder.Reset();
    return true;
}

EStatus CDeflate64DecoderCoder::Code(CCodeBuffers& buffers, EInput input)
{
    std::size_t used = 0;
    std::size_t produced = 0;
    Deflate64::EStatus const status = m_decoder.Decode(buffers.in, buffers.inSize, &used, buffers.out, buffers.outSize, &produced);
    buffers.Take(used);
    buffers.Give(produced);
    switch (status) {
    case Deflate64::EStatus::StreamEnd:
        return EStatus::End;
    case Deflate64::EStatus::DataError:
        return EStatus::DataError;
    case Deflate64::EStatus::NeedInput:
        // Every byte was taken and the stream goes on: none follows.
        return input == EInput::End ? EStatus::DataError : EStatus::Ok;
    case Deflate64::EStatus::NeedOutputSpace:
        break;
    }
    return EStatus::Ok;
}

std::unique_ptr<CDeflate64EncoderCoder> CDeflate64EncoderCoder::Create(int level, std::uint32_t niceLength)
{
    try {
        return std::unique_ptr<CDeflate64EncoderCoder>(new CDeflate64EncoderCoder(level, niceLength));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

bool CDeflate64EncoderCoder::Reset()
{
    m_encoder.Reset();
    m_ended = false;
    return true;
}

EStatus CDeflate64EncoderCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    std::size_t used = 0;
    std::size_t produced = 0;
    Deflate64::EFlush const flush = input == EInput::End ? Deflate64::EFlush::Finish : Deflate64::EFlush::None;
    Deflate64::EStatus const status
        = m_encoder.Encode(buffers.in, buffers.inSize, &used, buffers.out, buffers.outSize, &produced, flush);
    buffers.Take(used);
    buffers.Give(produced);
    switch (status) {
    case Deflate64::EStatus::StreamEnd:
        m_ended = true;
        return EStatus::End;
    case Deflate64::EStatus::DataError:
        return EStatus::DataError;
    case Deflate64::EStatus::NeedInput:
    case Deflate64::EStatus::NeedOutputSpace:
        break;
    }
    return EStatus::Ok;
}

std::size_t CDeflate64EncoderCoder::OutputBound(std::size_t inSize) const
{
    // Each block is written as the smallest of its forms, stored included:
    // 5 bytes per stored block of up to 65535 bytes, and a block covers at
    // least a chunk of 2048 symbols, so at least 2048 bytes of input.
    return inSize + 5 * (inSize / 2048 + inSize / 65535 + 2) + 16;
}

}

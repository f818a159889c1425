// Deflate decoding over zlib and libdeflate.
#include "handlers/codecs/deflate/DeflateDecoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace Codec {

std::unique_ptr<CDeflateDecoder> CDeflateDecoder::Create()
{
    std::unique_ptr<CDeflateDecoder> decoder(new (std::nothrow) CDeflateDecoder);
    if (!decoder)
        return nullptr;
    // Raw inflate (negative window bits): framing is the container's business.
    if (inflateInit2(&decoder->m_stream, -MAX_WBITS) != Z_OK)
        return nullptr;
    decoder->m_streamReady = true;
    return decoder;
}

CDeflateDecoder::~CDeflateDecoder()
{
    if (m_streamReady)
        inflateEnd(&m_stream);
    if (m_whole)
        libdeflate_free_decompressor(m_whole);
}

bool CDeflateDecoder::Reset()
{
    m_ended = false;
    return inflateReset(&m_stream) == Z_OK;
}

EStatus CDeflateDecoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    // zlib counts in 32 bits: larger buffers are taken in parts.
    uInt const inSize = static_cast<uInt>(std::min<std::size_t>(buffers.inSize, UINT_MAX));
    uInt const outSize = static_cast<uInt>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
    m_stream.next_in = const_cast<Bytef*>(buffers.in);
    m_stream.avail_in = inSize;
    m_stream.next_out = buffers.out;
    m_stream.avail_out = outSize;
    int const status = inflate(&m_stream, Z_NO_FLUSH);
    std::size_t const used = inSize - m_stream.avail_in;
    std::size_t const produced = outSize - m_stream.avail_out;
    buffers.Take(used);
    buffers.Give(produced);
    switch (status) {
    case Z_STREAM_END:
        m_ended = true;
        return EStatus::End;
    case Z_OK:
    case Z_BUF_ERROR:
        // With all input given, a step that neither takes nor gives while
        // there is room means the stream is cut short.
        if (input == EInput::End && used == 0 && produced == 0 && buffers.outSize != 0)
            return EStatus::DataError;
        return EStatus::Ok;
    case Z_MEM_ERROR:
        return EStatus::NoMemory;
    default:
        return EStatus::DataError;
    }
}

EStatus CDeflateDecoder::CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced)
{
    produced = 0;
    if (!m_whole) {
        m_whole = libdeflate_alloc_decompressor();
        if (!m_whole)
            return EStatus::NoMemory;
    }
    switch (libdeflate_deflate_decompress(m_whole, in.data(), in.size(), out.data(), out.size(), &produced)) {
    case LIBDEFLATE_SUCCESS:
        return EStatus::End;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        produced = 0;
        return EStatus::OutputFull;
    default:
        produced = 0;
        return EStatus::DataError;
    }
}

}

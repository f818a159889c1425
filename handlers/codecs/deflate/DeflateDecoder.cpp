// Deflate decoding over ISA-L and libdeflate.
#include "handlers/codecs/deflate/DeflateDecoder.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <new>

namespace Codec {

std::unique_ptr<CDeflateDecoder> CDeflateDecoder::Create()
{
    return std::unique_ptr<CDeflateDecoder>(new (std::nothrow) CDeflateDecoder);
}

CDeflateDecoder::~CDeflateDecoder()
{
    if (m_whole)
        libdeflate_free_decompressor(m_whole);
}

bool CDeflateDecoder::Reset()
{
    m_ended = false;
    m_readPastEnd = 0;
    if (m_stream)
        isal_inflate_reset(m_stream.get());
    return true;
}

EStatus CDeflateDecoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    if (!m_stream) {
        // ISA-L's state holds its own output window; it is only made for
        // streams, never for whole buffers.
        m_stream.reset(new (std::nothrow) inflate_state);
        if (!m_stream)
            return EStatus::NoMemory;
        isal_inflate_init(m_stream.get());
        m_stream->crc_flag = ISAL_DEFLATE; // raw deflate: framing is the container's business
    }
    inflate_state& stream = *m_stream;
    // ISA-L counts in 32 bits: larger buffers are taken in parts.
    std::uint32_t const inSize = static_cast<std::uint32_t>(std::min<std::size_t>(buffers.inSize, UINT32_MAX));
    std::uint32_t const outSize = static_cast<std::uint32_t>(std::min<std::size_t>(buffers.outSize, UINT32_MAX));
    stream.next_in = const_cast<UInt8*>(buffers.in);
    stream.avail_in = inSize;
    stream.next_out = buffers.out;
    stream.avail_out = outSize;
    int const status = isal_inflate(&stream);
    std::size_t used = inSize - stream.avail_in;
    std::size_t const produced = outSize - stream.avail_out;
    if (status != ISAL_DECOMP_OK) {
        buffers.Take(used);
        buffers.Give(produced);
        return EStatus::DataError;
    }
    if (stream.block_state == ISAL_BLOCK_FINISH) {
        // ISA-L reads ahead in whole words: the whole bytes still in its bit
        // buffer follow the stream. Those of this step are left in the
        // caller's buffer; any taken by earlier steps are counted.
        std::size_t const ahead = static_cast<std::size_t>(stream.read_in_length) / 8;
        std::size_t const back = std::min(ahead, used);
        used -= back;
        m_readPastEnd = ahead - back;
        m_ended = true;
    }
    buffers.Take(used);
    buffers.Give(produced);
    if (m_ended)
        return EStatus::End;
    // With all input given, a step that neither takes nor gives while there
    // is room means the stream is cut short.
    if (input == EInput::End && used == 0 && produced == 0 && buffers.outSize != 0)
        return EStatus::DataError;
    return EStatus::Ok;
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

// BZip2 decoding over libbz2.
#include "handlers/codecs/bzip2/Bzip2Decoder.h"

#include <algorithm>
#include <climits>
#include <new>

namespace Codec {

std::unique_ptr<CBzip2Decoder> CBzip2Decoder::Create()
{
    std::unique_ptr<CBzip2Decoder> decoder(new (std::nothrow) CBzip2Decoder);
    if (!decoder || !decoder->Init())
        return nullptr;
    return decoder;
}

CBzip2Decoder::~CBzip2Decoder()
{
    End();
}

bool CBzip2Decoder::Init()
{
    m_stream = {};
    // small = 0: the faster decoder; its memory is bounded by the 900k block size.
    m_streamReady = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK;
    m_ended = false;
    return m_streamReady;
}

void CBzip2Decoder::End()
{
    if (m_streamReady)
        BZ2_bzDecompressEnd(&m_stream);
    m_streamReady = false;
}

bool CBzip2Decoder::Reset()
{
    // libbz2 has no reset: a new stream needs a new state.
    End();
    return Init();
}

EStatus CBzip2Decoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    if (!m_streamReady)
        return EStatus::NoMemory;
    unsigned const inSize = static_cast<unsigned>(std::min<std::size_t>(buffers.inSize, UINT_MAX));
    unsigned const outSize = static_cast<unsigned>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
    m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(buffers.in));
    m_stream.avail_in = inSize;
    m_stream.next_out = reinterpret_cast<char*>(buffers.out);
    m_stream.avail_out = outSize;
    int const status = BZ2_bzDecompress(&m_stream);
    std::size_t const used = inSize - m_stream.avail_in;
    std::size_t const produced = outSize - m_stream.avail_out;
    buffers.Take(used);
    buffers.Give(produced);
    switch (status) {
    case BZ_STREAM_END:
        m_ended = true;
        return EStatus::End;
    case BZ_OK:
        if (input == EInput::End && used == 0 && produced == 0 && buffers.outSize != 0)
            return EStatus::DataError; // cut short
        return EStatus::Ok;
    case BZ_MEM_ERROR:
        return EStatus::NoMemory;
    default:
        // libbz2 reports bad data and CRC mismatches alike as BZ_DATA_ERROR.
        return EStatus::DataError;
    }
}

}

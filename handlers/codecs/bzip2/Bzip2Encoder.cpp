// BZip2 encoding over libbz2.
#include "handlers/codecs/bzip2/Bzip2Encoder.h"

#include <algorithm>
#include <climits>
#include <new>

namespace Codec {

namespace {
// libbz2's default effort before it falls back to its slower sort.
constexpr int kWorkFactor = 30;
}

std::unique_ptr<CBzip2Encoder> CBzip2Encoder::Create(int blockUnits)
{
    // The block size is clamped to libbz2's range, so 0 becomes 1 (100000 bytes) and 12 becomes 9;
    // a failed allocation or a failed libbz2 init both give null.
    std::unique_ptr<CBzip2Encoder> encoder(new (std::nothrow) CBzip2Encoder(std::clamp(blockUnits, 1, 9)));
    if (!encoder || !encoder->Init())
        return nullptr;
    return encoder;
}

CBzip2Encoder::~CBzip2Encoder()
{
    End();
}

bool CBzip2Encoder::Init()
{
    m_stream = {};
    // Verbosity is 0; clearing m_ended here lets Reset start a fresh stream after an ended one.
    m_streamReady = BZ2_bzCompressInit(&m_stream, m_blockUnits, 0, kWorkFactor) == BZ_OK;
    m_ended = false;
    return m_streamReady;
}

void CBzip2Encoder::End()
{
    if (m_streamReady)
        BZ2_bzCompressEnd(&m_stream);
    m_streamReady = false;
}

bool CBzip2Encoder::Reset()
{
    // A failed Init leaves m_streamReady false, so later Code calls report NoMemory.
    End();
    return Init();
}

EStatus CBzip2Encoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    if (!m_streamReady)
        return EStatus::NoMemory;
    // bz_stream counts in unsigned, so a larger buffer is taken over several calls: with 5 GiB of
    // input, a call passes UINT_MAX bytes, so it does not finish yet.
    unsigned const inSize = static_cast<unsigned>(std::min<std::size_t>(buffers.inSize, UINT_MAX));
    unsigned const outSize = static_cast<unsigned>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
    m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(buffers.in));
    m_stream.avail_in = inSize;
    m_stream.next_out = reinterpret_cast<char*>(buffers.out);
    m_stream.avail_out = outSize;
    // Finishing starts only once the last part of a large buffer is with
    // libbz2, which then expects the same remaining input on every call.
    bool const finish = input == EInput::End && inSize == buffers.inSize;
    int const status = BZ2_bzCompress(&m_stream, finish ? BZ_FINISH : BZ_RUN);
    // Only what libbz2 actually consumed and produced moves the caller's buffers on.
    buffers.Take(inSize - m_stream.avail_in);
    buffers.Give(outSize - m_stream.avail_out);
    switch (status) {
    case BZ_STREAM_END:
        m_ended = true;
        return EStatus::End;
    case BZ_RUN_OK:
    case BZ_FINISH_OK:
        return EStatus::Ok;
    case BZ_MEM_ERROR:
        return EStatus::NoMemory;
    default:
        return EStatus::DataError;
    }
}

EStatus CBzip2Encoder::CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced)
{
    produced = 0;
    // Buffers too large for libbz2's one-shot counts fall back to the base class's path.
    if (in.size() > UINT_MAX || out.size() > UINT_MAX)
        return CCoder::CodeWhole(in, out, produced);
    unsigned int size = static_cast<unsigned int>(out.size());
    // libbz2 refuses a null source even when it is empty.
    char empty = 0;
    char* const source = in.empty() ? &empty : const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    int const status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, source,
                                                static_cast<unsigned int>(in.size()), m_blockUnits, 0, kWorkFactor);
    switch (status) {
    // On success libbz2 has written the compressed size into `size`; OutputFull leaves produced at
    // 0.
    case BZ_OK:
        produced = size;
        return EStatus::End;
    case BZ_OUTBUFF_FULL:
        return EStatus::OutputFull;
    case BZ_MEM_ERROR:
        return EStatus::NoMemory;
    default:
        return EStatus::DataError;
    }
}

std::size_t CBzip2Encoder::OutputBound(std::size_t inSize) const
{
    // libbz2's documented bound: 1 % more than the input plus 600 bytes.
    return inSize + inSize / 100 + 600;
}

}

// Deflate encoding over libdeflate and zlib.
#include "handlers/codecs/deflate/DeflateEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <new>

namespace Codec {

namespace {

constexpr UInt32 kMaxLevel = 9;
constexpr int kLibdeflateLevel[kMaxLevel + 1] = { 0, 1, 2, 4, 6, 7, 8, 9, 10, 12 };

// zlib's tuning table (good length, lazy match, nice length, chain) by level.
struct CZlibTuning {
    int good, lazy, nice, chain;
};
constexpr CZlibTuning kZlibTuning[kMaxLevel + 1] = { { 0, 0, 0, 0 }, { 4, 4, 8, 4 }, { 4, 5, 16, 8 },
    { 4, 6, 32, 32 }, { 4, 4, 16, 16 }, { 8, 16, 32, 32 }, { 8, 16, 128, 128 }, { 8, 32, 128, 256 },
    { 32, 128, 258, 1024 }, { 32, 258, 258, 4096 } };

// The word size the compress dialog proposes for a level: asking for exactly
// that leaves the encoder's own tuning for the level in place.
UInt32 LevelWordSize(UInt32 level)
{
    return level >= 9 ? 128 : level >= 7 ? 64 : 32;
}

}

std::unique_ptr<CDeflateEncoder> CDeflateEncoder::Create(UInt32 level, std::optional<UInt32> wordSize)
{
    level = std::min(level, kMaxLevel);
    if (wordSize && *wordSize == LevelWordSize(level))
        wordSize.reset();
    // The zlib stream is set up when first needed: most encoders only ever
    // code whole buffers with libdeflate.
    return std::unique_ptr<CDeflateEncoder>(new (std::nothrow) CDeflateEncoder(level, wordSize));
}

CDeflateEncoder::CDeflateEncoder(UInt32 level, std::optional<UInt32> wordSize)
    : m_level(level)
    , m_wordSize(wordSize)
{
}

CDeflateEncoder::~CDeflateEncoder()
{
    if (m_streamReady)
        deflateEnd(&m_stream);
    if (m_whole)
        libdeflate_free_compressor(m_whole);
}

bool CDeflateEncoder::InitStream()
{
    int const level = static_cast<int>(m_level);
    m_stream = {};
    if (deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    m_streamReady = true;
    if (m_wordSize && level > 0) {
        CZlibTuning const& tuning = kZlibTuning[level];
        int const nice = static_cast<int>(std::clamp<UInt32>(*m_wordSize, 3, 258));
        if (deflateTune(&m_stream, std::min(tuning.good, nice), std::min(tuning.lazy, nice), nice, tuning.chain) != Z_OK)
            return false;
    }
    return true;
}

bool CDeflateEncoder::Reset()
{
    m_ended = false;
    return !m_streamReady || deflateReset(&m_stream) == Z_OK;
}

EStatus CDeflateEncoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    if (!m_streamReady && !InitStream())
        return EStatus::NoMemory;
    uInt const inSize = static_cast<uInt>(std::min<std::size_t>(buffers.inSize, UINT_MAX));
    uInt const outSize = static_cast<uInt>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
    m_stream.next_in = const_cast<Bytef*>(buffers.in);
    m_stream.avail_in = inSize;
    m_stream.next_out = buffers.out;
    m_stream.avail_out = outSize;
    // Finish only once the last part of a large buffer is with zlib.
    bool const finish = input == EInput::End && inSize == buffers.inSize;
    int const status = deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
    buffers.Take(inSize - m_stream.avail_in);
    buffers.Give(outSize - m_stream.avail_out);
    if (status == Z_STREAM_END) {
        m_ended = true;
        return EStatus::End;
    }
    if (status == Z_OK || status == Z_BUF_ERROR)
        return EStatus::Ok;
    return status == Z_MEM_ERROR ? EStatus::NoMemory : EStatus::DataError;
}

EStatus CDeflateEncoder::CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced)
{
    if (m_wordSize)
        return CCoder::CodeWhole(in, out, produced); // zlib's tuned matcher
    produced = 0;
    if (!m_whole) {
        m_whole = libdeflate_alloc_compressor(kLibdeflateLevel[m_level]);
        if (!m_whole)
            return EStatus::NoMemory;
    }
    // libdeflate stops by itself when the room is used up.
    produced = libdeflate_deflate_compress(m_whole, in.data(), in.size(), out.data(), out.size());
    return produced == 0 ? EStatus::OutputFull : EStatus::End;
}

std::size_t CDeflateEncoder::OutputBound(std::size_t inSize) const
{
    // Stored blocks are the worst case of both libraries: 5 bytes per block
    // (libdeflate's blocks may be a few thousand bytes short; 1000 is well
    // below), plus the end of the stream and libdeflate's padding.
    return inSize + 5 * (inSize / 1000 + 2) + 64;
}

}

// Compression back ends of the zip writer.
#include "handlers/formats/zip/ZipEncoder.h"

#include "handlers/codecs/deflate64/Deflate64Encoder.h"
#include "handlers/formats/zip/ZipFormat.h"

#include <algorithm>
#include <bzlib.h>
#include <libdeflate.h>
#include <zlib.h>

using namespace Zip;

namespace {

constexpr std::size_t kChunkSize = 256u << 10;
// bzip2's default effort before it falls back to its slower sort.
constexpr int kBZip2WorkFactor = 30;

// libdeflate's scale runs to 12. Level 5 ("normal") maps to 7, the lowest
// that is never larger than Info-ZIP's default on the benchmark corpus; the
// upper levels spend the extra effort.
constexpr int kLibdeflateLevel[10] = { 0, 1, 2, 4, 6, 7, 8, 9, 10, 12 };
// Items at least this large are sampled before compressing; samples that do
// not shrink below kIncompressibleRatio of their size mark the item as
// incompressible (already compressed media, archives, random data).
constexpr std::size_t kSampleThreshold = 256u << 10;
constexpr std::size_t kSampleSize = 16u << 10;
constexpr double kIncompressibleRatio = 0.98;

// zlib's tuning table (good length, lazy match, nice length, chain) by level.
struct CZlibTuning {
    int good, lazy, nice, chain;
};
constexpr CZlibTuning kZlibTuning[10] = { { 0, 0, 0, 0 }, { 4, 4, 8, 4 }, { 4, 5, 16, 8 }, { 4, 6, 32, 32 },
    { 4, 4, 16, 16 }, { 8, 16, 32, 32 }, { 8, 16, 128, 128 }, { 8, 32, 128, 256 }, { 32, 128, 258, 1024 },
    { 32, 258, 258, 4096 } };

// The word size the compress dialog proposes for a level: asking for exactly
// that leaves the encoder's own tuning for the level in place.
UInt32 DefaultWordSize(UInt32 level) { return level >= 9 ? 128 : level >= 7 ? 64 : 32; }

bool WantsZlibTuning(CZipEncodeParams const& params)
{
    return params.method == kMethodDeflate && params.wordSize && *params.wordSize != DefaultWordSize(params.level);
}

int ZlibInit(z_stream& stream, CZipEncodeParams const& params)
{
    int const level = static_cast<int>(std::clamp<UInt32>(params.level, 1, 9));
    int result = deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (result == Z_OK && params.wordSize) {
        CZlibTuning const& tuning = kZlibTuning[level];
        int const nice = static_cast<int>(*params.wordSize);
        result = deflateTune(&stream, std::min(tuning.good, nice), std::min(tuning.lazy, nice), nice, tuning.chain);
    }
    return result;
}

class CStoreStreamEncoder final : public CZipStreamEncoder {
public:
    HRESULT Code(const UInt8* data, std::size_t size, bool, Emit const& emit) override { return size ? emit(data, size) : S_OK; }
};

class CZlibStreamEncoder final : public CZipStreamEncoder {
public:
    explicit CZlibStreamEncoder(CZipEncodeParams const& params)
    {
        m_ready = ZlibInit(m_stream, params) == Z_OK;
        m_output.resize(kChunkSize);
    }
    ~CZlibStreamEncoder() override { deflateEnd(&m_stream); }

    HRESULT Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit) override
    {
        if (!m_ready)
            return E_OUTOFMEMORY;
        m_stream.next_in = const_cast<UInt8*>(data);
        m_stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            m_stream.next_out = m_output.data();
            m_stream.avail_out = static_cast<uInt>(m_output.size());
            int const status = deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return E_FAIL;
            std::size_t const produced = m_output.size() - m_stream.avail_out;
            if (produced)
                RINOK(emit(m_output.data(), produced));
            if (finish ? status == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out != 0))
                return S_OK;
        }
    }

private:
    z_stream m_stream {};
    bool m_ready { false };
    std::vector<UInt8> m_output;
};

class CBZip2StreamEncoder final : public CZipStreamEncoder {
public:
    explicit CBZip2StreamEncoder(CZipEncodeParams const& params)
    {
        m_ready = BZ2_bzCompressInit(&m_stream, static_cast<int>(params.bzipBlockSize), 0, kBZip2WorkFactor) == BZ_OK;
        m_output.resize(kChunkSize);
    }
    ~CBZip2StreamEncoder() override { BZ2_bzCompressEnd(&m_stream); }

    HRESULT Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit) override
    {
        if (!m_ready)
            return E_OUTOFMEMORY;
        m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        m_stream.avail_in = static_cast<unsigned>(size);
        for (;;) {
            m_stream.next_out = reinterpret_cast<char*>(m_output.data());
            m_stream.avail_out = static_cast<unsigned>(m_output.size());
            int const status = BZ2_bzCompress(&m_stream, finish ? BZ_FINISH : BZ_RUN);
            if (status < 0)
                return E_FAIL;
            std::size_t const produced = m_output.size() - m_stream.avail_out;
            if (produced)
                RINOK(emit(m_output.data(), produced));
            if (finish ? status == BZ_STREAM_END : m_stream.avail_in == 0)
                return S_OK;
        }
    }

private:
    bz_stream m_stream {};
    bool m_ready { false };
    std::vector<UInt8> m_output;
};

class CDeflate64StreamEncoder final : public CZipStreamEncoder {
public:
    explicit CDeflate64StreamEncoder(CZipEncodeParams const& params)
        : m_encoder(static_cast<int>(std::clamp<UInt32>(params.level, 1, 9)), params.wordSize.value_or(0))
    {
        m_output.resize(kChunkSize);
    }

    HRESULT Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit) override
    {
        Deflate64::EFlush const flush = finish ? Deflate64::EFlush::Finish : Deflate64::EFlush::None;
        for (;;) {
            std::size_t used = 0;
            std::size_t produced = 0;
            Deflate64::EStatus const status = m_encoder.Encode(data, size, &used, m_output.data(), m_output.size(), &produced, flush);
            data += used;
            size -= used;
            if (produced)
                RINOK(emit(m_output.data(), produced));
            if (status == Deflate64::EStatus::StreamEnd || (status == Deflate64::EStatus::NeedInput && !finish))
                return S_OK;
            if (status == Deflate64::EStatus::DataError || (status == Deflate64::EStatus::NeedInput && used == 0 && produced == 0))
                return E_FAIL;
        }
    }

private:
    CDeflate64Encoder m_encoder;
    std::vector<UInt8> m_output;
};

}

CZipBufferEncoder::~CZipBufferEncoder()
{
    if (m_compressor)
        libdeflate_free_compressor(m_compressor);
    if (m_sampler)
        libdeflate_free_compressor(m_sampler);
}

bool CZipBufferEncoder::LooksIncompressible(std::span<const UInt8> in)
{
    if (in.size() < kSampleThreshold)
        return false;
    if (!m_sampler) {
        m_sampler = libdeflate_alloc_compressor(1);
        if (!m_sampler)
            return false;
    }
    UInt8 packed[kSampleSize + 1024];
    // Start, middle and end: a file whose parts differ shows it in one of them.
    for (std::size_t start : { std::size_t(0), (in.size() - kSampleSize) / 2, in.size() - kSampleSize }) {
        std::size_t const size = libdeflate_deflate_compress(m_sampler, in.data() + start, kSampleSize, packed, sizeof(packed));
        if (size != 0 && size < kSampleSize * kIncompressibleRatio)
            return false;
    }
    return true;
}

HRESULT CZipBufferEncoder::PrepareLibdeflate(CZipEncodeParams const& params)
{
    int const level = kLibdeflateLevel[std::clamp<UInt32>(params.level, 1, 9)];
    if (!m_compressor || m_compressorLevel != level) {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
        m_compressor = libdeflate_alloc_compressor(level);
        m_compressorLevel = level;
        if (!m_compressor)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZipBufferEncoder::CompressInto(CZipEncodeParams const& params, std::span<const UInt8> in,
                                        std::span<UInt8> out, std::size_t& size)
{
    size = 0;
    if (params.method == kMethodDeflate && !WantsZlibTuning(params)) {
        // libdeflate stops by itself when the room is used up.
        RINOK(PrepareLibdeflate(params));
        size = libdeflate_deflate_compress(m_compressor, in.data(), in.size(), out.data(), out.size());
        return size == 0 ? S_FALSE : S_OK;
    }
    RINOK(Compress(params, in, m_scratch));
    if (m_scratch.size() > out.size())
        return S_FALSE;
    std::copy(m_scratch.begin(), m_scratch.end(), out.begin());
    size = m_scratch.size();
    return S_OK;
}

HRESULT CZipBufferEncoder::Compress(CZipEncodeParams const& params, std::span<const UInt8> in, CZipBuffer& out)
{
    switch (params.method) {
    case kMethodDeflate: {
        if (WantsZlibTuning(params)) {
            z_stream stream {};
            if (ZlibInit(stream, params) != Z_OK)
                return E_OUTOFMEMORY;
            out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
            stream.next_in = const_cast<UInt8*>(in.data());
            stream.avail_in = static_cast<uInt>(in.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            int const status = deflate(&stream, Z_FINISH);
            out.resize(stream.total_out);
            deflateEnd(&stream);
            return status == Z_STREAM_END ? S_OK : E_FAIL;
        }
        RINOK(PrepareLibdeflate(params));
        out.resize(libdeflate_deflate_compress_bound(m_compressor, in.size()));
        std::size_t const size = libdeflate_deflate_compress(m_compressor, in.data(), in.size(), out.data(), out.size());
        if (size == 0)
            return E_FAIL;
        out.resize(size);
        return S_OK;
    }
    case kMethodBZip2: {
        out.resize(in.size() + in.size() / 100 + 600);
        unsigned int size = static_cast<unsigned int>(out.size());
        int const status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
            const_cast<char*>(reinterpret_cast<const char*>(in.data())), static_cast<unsigned int>(in.size()),
            static_cast<int>(params.bzipBlockSize), 0, kBZip2WorkFactor);
        if (status == BZ_MEM_ERROR)
            return E_OUTOFMEMORY;
        if (status != BZ_OK)
            return E_FAIL;
        out.resize(size);
        return S_OK;
    }
    case kMethodDeflate64: {
        std::vector<UInt8> packed;
        if (!CDeflate64Encoder::EncodeAll(in, packed, static_cast<int>(std::clamp<UInt32>(params.level, 1, 9)),
                                          params.wordSize.value_or(0)))
            return E_OUTOFMEMORY;
        out.assign(packed.begin(), packed.end());
        return S_OK;
    }
    default: {
        // Methods without a one-piece path stream through memory.
        auto encoder = CZipStreamEncoder::Create(params);
        if (!encoder)
            return E_NOTIMPL;
        out.clear();
        return encoder->Code(in.data(), in.size(), true, [&](const UInt8* data, std::size_t size) {
            out.insert(out.end(), data, data + size);
            return S_OK;
        });
    }
    }
}

std::unique_ptr<CZipStreamEncoder> CZipStreamEncoder::Create(CZipEncodeParams const& params)
{
    switch (params.method) {
    case kMethodStore:
        return std::make_unique<CStoreStreamEncoder>();
    case kMethodDeflate:
        return std::make_unique<CZlibStreamEncoder>(params);
    case kMethodDeflate64:
        return std::make_unique<CDeflate64StreamEncoder>(params);
    case kMethodBZip2:
        return std::make_unique<CBZip2StreamEncoder>(params);
    default:
        return nullptr;
    }
}

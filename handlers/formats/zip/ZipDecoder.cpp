// Method decoders of the zip reader.
#include "handlers/formats/zip/ZipDecoder.h"

#include "handlers/formats/zip/ZipFormat.h"
#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <bzlib.h>
#include <cstdlib>
#include <libdeflate.h>
#include <lzma.h>
#include <new>
#include <zlib.h>

using namespace Zip;

namespace {

// Items up to this size (stored and decoded) are decoded in one piece in memory.
constexpr UInt64 kWholeItemLimit = 16u << 20;
// Buffer size of streaming decoders.
constexpr std::size_t kChunkSize = 256u << 10;
// LZMA dictionaries beyond this are refused: their memory is allocated up front.
constexpr UInt64 kMaxLzmaDictionary = 128u << 20;

// One call of a streaming decoder: the input it may take, the room it may
// fill, and what it did.
struct CStep {
    const UInt8* in;
    std::size_t inSize;
    UInt8* out;
    std::size_t outSize;
    bool inputEnded;
    std::size_t used;
    std::size_t produced;
};

enum class EStep {
    Continue,
    End,
    Error,
    NoMemory,
};

}

// Feeds the source through a decoder step into the sink until the step sees
// the end of the stream. Input that runs out first, like a damaged stream, is
// a data error; the sink refuses output beyond the declared size.
template<typename Step>
HRESULT CZipDecoder::Pump(CZipSource& source, CZipSink& sink, Step const& decode)
{
    m_input.resize(kChunkSize);
    m_output.resize(kChunkSize);
    std::size_t available = 0;
    std::size_t offset = 0;
    bool inputEnded = false;
    for (;;) {
        if (offset == available && !inputEnded) {
            RINOK(source.Read(m_input.data(), m_input.size(), &available));
            offset = 0;
            inputEnded = available == 0;
        }
        CStep step { m_input.data() + offset, available - offset, m_output.data(), m_output.size(), inputEnded, 0, 0 };
        EStep const status = decode(step);
        offset += step.used;
        RINOK(sink.Write(m_output.data(), step.produced));
        switch (status) {
        case EStep::End:
            return S_OK;
        case EStep::Error:
            return kDataErrorResult;
        case EStep::NoMemory:
            return E_OUTOFMEMORY;
        case EStep::Continue:
            break;
        }
        // No progress: either the stored data ends inside the stream, or the
        // decoder is stuck on input it cannot use.
        if (step.used == 0 && step.produced == 0 && (inputEnded || offset < available))
            return kDataErrorResult;
    }
}

CZipDecoder::CZipDecoder() = default;

CZipDecoder::~CZipDecoder()
{
    if (m_inflater)
        libdeflate_free_decompressor(m_inflater);
}

bool CZipDecoder::IsSupported(UInt16 method)
{
    switch (method) {
    case kMethodStore:
    case kMethodDeflate:
    case kMethodDeflate64:
    case kMethodBZip2:
    case kMethodLzma:
        return true;
    default:
        return false;
    }
}

HRESULT CZipDecoder::Decode(UInt16 method, UInt16, CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink)
{
    HRESULT result;
    switch (method) {
    case kMethodStore:
        result = DecodeStore(source, packSize, sink);
        break;
    case kMethodDeflate:
        if (packSize <= kWholeItemLimit && unpackSize <= kWholeItemLimit)
            result = DecodeDeflateWhole(source, packSize, unpackSize, sink);
        else
            result = DecodeDeflateStream(source, sink);
        break;
    case kMethodDeflate64:
        result = DecodeDeflate64(source, sink);
        break;
    case kMethodBZip2:
        result = DecodeBZip2(source, sink);
        break;
    case kMethodLzma:
        result = DecodeLzma(source, unpackSize, sink);
        break;
    default:
        return kUnsupportedMethodResult;
    }
    if (result != S_OK)
        return result;
    return sink.Written() == unpackSize ? S_OK : kDataErrorResult;
}

namespace {

// Grows a whole-item buffer once to the largest whole item, never step by step:
// each step would copy and fault in fresh pages again. Pages beyond what an
// item uses are reserved only, never touched.
void GrowForWholeItem(CZipBuffer& buffer, std::size_t size)
{
    if (buffer.capacity() < size)
        buffer.reserve(std::max<std::size_t>(size, static_cast<std::size_t>(kWholeItemLimit) + 1));
    buffer.resize(size);
}

}

HRESULT CZipDecoder::ReadAll(CZipSource& source, UInt64 packSize)
{
    GrowForWholeItem(m_input, static_cast<std::size_t>(packSize));
    std::size_t done = 0;
    while (done < m_input.size()) {
        std::size_t got = 0;
        RINOK(source.Read(m_input.data() + done, m_input.size() - done, &got));
        if (got == 0)
            return kDataErrorResult;
        done += got;
    }
    return S_OK;
}

HRESULT CZipDecoder::DecodeStore(CZipSource& source, UInt64 packSize, CZipSink& sink)
{
    if (packSize != sink.Limit())
        return kDataErrorResult;
    m_input.resize(kChunkSize);
    for (;;) {
        std::size_t got = 0;
        RINOK(source.Read(m_input.data(), m_input.size(), &got));
        if (got == 0)
            return S_OK;
        RINOK(sink.Write(m_input.data(), got));
    }
}

HRESULT CZipDecoder::DecodeDeflateWhole(CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink)
{
    if (!m_inflater) {
        m_inflater = libdeflate_alloc_decompressor();
        if (!m_inflater)
            return E_OUTOFMEMORY;
    }
    std::span<const UInt8> input;
    if (auto view = source.View(static_cast<std::size_t>(packSize))) {
        input = *view;
    } else {
        RINOK(ReadAll(source, packSize));
        input = m_input;
    }
    // One byte of room beyond the declared size tells "too long" from "exact".
    std::size_t const room = static_cast<std::size_t>(unpackSize) + 1;
    UInt8* direct = sink.ReserveDirect(room);
    if (!direct)
        GrowForWholeItem(m_output, room);
    std::size_t produced = 0;
    libdeflate_result const status = libdeflate_deflate_decompress(
        m_inflater, input.data(), input.size(), direct ? direct : m_output.data(), room, &produced);
    if (status != LIBDEFLATE_SUCCESS || produced != unpackSize) {
        if (direct)
            sink.CommitDirect(0);
        return kDataErrorResult;
    }
    return direct ? sink.CommitDirect(produced) : sink.Write(m_output.data(), produced);
}

HRESULT CZipDecoder::DecodeDeflateStream(CZipSource& source, CZipSink& sink)
{
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return E_OUTOFMEMORY;
    HRESULT const result = Pump(source, sink, [&](CStep& step) {
        stream.next_in = const_cast<UInt8*>(step.in);
        stream.avail_in = static_cast<uInt>(step.inSize);
        stream.next_out = step.out;
        stream.avail_out = static_cast<uInt>(step.outSize);
        int const status = inflate(&stream, Z_NO_FLUSH);
        step.used = step.inSize - stream.avail_in;
        step.produced = step.outSize - stream.avail_out;
        if (status == Z_STREAM_END)
            return EStep::End;
        if (status == Z_MEM_ERROR)
            return EStep::NoMemory;
        return status == Z_OK || status == Z_BUF_ERROR ? EStep::Continue : EStep::Error;
    });
    inflateEnd(&stream);
    return result;
}

HRESULT CZipDecoder::DecodeDeflate64(CZipSource& source, CZipSink& sink)
{
    if (!m_deflate64)
        m_deflate64 = std::make_unique<CDeflate64Decoder>(Deflate64::EVariant::Deflate64);
    else
        m_deflate64->Reset();
    return Pump(source, sink, [&](CStep& step) {
        switch (m_deflate64->Decode(step.in, step.inSize, &step.used, step.out, step.outSize, &step.produced)) {
        case Deflate64::EStatus::StreamEnd:
            return EStep::End;
        case Deflate64::EStatus::DataError:
            return EStep::Error;
        default:
            return EStep::Continue;
        }
    });
}

HRESULT CZipDecoder::DecodeBZip2(CZipSource& source, CZipSink& sink)
{
    bz_stream stream {};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return E_OUTOFMEMORY;
    HRESULT const result = Pump(source, sink, [&](CStep& step) {
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(step.in));
        stream.avail_in = static_cast<unsigned>(step.inSize);
        stream.next_out = reinterpret_cast<char*>(step.out);
        stream.avail_out = static_cast<unsigned>(step.outSize);
        int const status = BZ2_bzDecompress(&stream);
        step.used = step.inSize - stream.avail_in;
        step.produced = step.outSize - stream.avail_out;
        if (status == BZ_STREAM_END)
            return EStep::End;
        if (status == BZ_MEM_ERROR)
            return EStep::NoMemory;
        return status == BZ_OK ? EStep::Continue : EStep::Error;
    });
    BZ2_bzDecompressEnd(&stream);
    return result;
}

HRESULT CZipDecoder::DecodeLzma(CZipSource& source, UInt64 unpackSize, CZipSink& sink)
{
    // Zip's LZMA header: 2 bytes of encoder version, 2 bytes of properties size
    // (5), the properties (lc/lp/pb byte and dictionary size), then raw LZMA.
    UInt8 header[9];
    std::size_t have = 0;
    while (have < sizeof(header)) {
        std::size_t got = 0;
        RINOK(source.Read(header + have, sizeof(header) - have, &got));
        if (got == 0)
            return kDataErrorResult;
        have += got;
    }
    if (GetUInt16(header + 2) != 5)
        return kUnsupportedMethodResult;
    lzma_filter filters[2] {};
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, 5) != LZMA_OK)
        return kDataErrorResult;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // The decoder never looks further back than the output so far: a dictionary
    // larger than the item is only wasted (or hostile) memory.
    UInt64 const useful = std::max<UInt64>(unpackSize, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > useful)
        options->dict_size = static_cast<uint32_t>(useful);
    if (options->dict_size > kMaxLzmaDictionary) {
        std::free(options);
        return kUnsupportedMethodResult;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret const init = lzma_raw_decoder(&stream, filters);
    std::free(options);
    if (init != LZMA_OK)
        return init == LZMA_MEM_ERROR ? E_OUTOFMEMORY : kDataErrorResult;
    HRESULT const result = Pump(source, sink, [&](CStep& step) {
        // Never ask for more than the declared size: without an end marker the
        // stream just stops there.
        std::size_t const room = static_cast<std::size_t>(std::min<UInt64>(step.outSize, unpackSize - sink.Written()));
        if (room == 0)
            return EStep::End;
        stream.next_in = step.in;
        stream.avail_in = step.inSize;
        stream.next_out = step.out;
        stream.avail_out = room;
        lzma_ret const status = lzma_code(&stream, step.inputEnded ? LZMA_FINISH : LZMA_RUN);
        step.used = step.inSize - stream.avail_in;
        step.produced = room - stream.avail_out;
        if (status == LZMA_STREAM_END)
            return EStep::End;
        if (status == LZMA_MEM_ERROR)
            return EStep::NoMemory;
        return status == LZMA_OK || status == LZMA_BUF_ERROR ? EStep::Continue : EStep::Error;
    });
    lzma_end(&stream);
    return result;
}

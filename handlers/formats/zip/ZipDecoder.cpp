// Method decoders of the zip reader.
#include "handlers/formats/zip/ZipDecoder.h"

#include "handlers/formats/zip/ZipFormat.h"
#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/formats/zip/ZipItemErrors.h"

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
        return kItemUnsupported;
    }
    if (result != S_OK)
        return result;
    return sink.Written() == unpackSize ? S_OK : kItemDataError;
}

HRESULT CZipDecoder::ReadAll(CZipSource& source, UInt64 packSize)
{
    m_input.resize(static_cast<std::size_t>(packSize));
    std::size_t done = 0;
    while (done < m_input.size()) {
        std::size_t got = 0;
        RINOK(source.Read(m_input.data() + done, m_input.size() - done, &got));
        if (got == 0)
            return kItemDataError;
        done += got;
    }
    return S_OK;
}

HRESULT CZipDecoder::DecodeStore(CZipSource& source, UInt64 packSize, CZipSink& sink)
{
    if (packSize != sink.Limit())
        return kItemDataError;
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
        m_output.resize(room);
    std::size_t produced = 0;
    libdeflate_result const status = libdeflate_deflate_decompress(
        m_inflater, input.data(), input.size(), direct ? direct : m_output.data(), room, &produced);
    if (status != LIBDEFLATE_SUCCESS || produced != unpackSize) {
        if (direct)
            sink.CommitDirect(0);
        return kItemDataError;
    }
    return direct ? sink.CommitDirect(produced) : sink.Write(m_output.data(), produced);
}

HRESULT CZipDecoder::DecodeDeflateStream(CZipSource& source, CZipSink& sink)
{
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return E_OUTOFMEMORY;
    m_input.resize(kChunkSize);
    m_output.resize(kChunkSize);
    bool inputEnded = false;
    HRESULT result = S_OK;
    for (;;) {
        if (stream.avail_in == 0 && !inputEnded) {
            std::size_t got = 0;
            result = source.Read(m_input.data(), m_input.size(), &got);
            if (result != S_OK)
                break;
            inputEnded = got == 0;
            stream.next_in = m_input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = m_output.data();
        stream.avail_out = static_cast<uInt>(m_output.size());
        int const status = inflate(&stream, Z_NO_FLUSH);
        std::size_t const produced = m_output.size() - stream.avail_out;
        result = sink.Write(m_output.data(), produced);
        if (result != S_OK)
            break;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_MEM_ERROR) {
            result = E_OUTOFMEMORY;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            result = kItemDataError;
            break;
        }
        if (inputEnded && stream.avail_in == 0 && produced == 0) {
            result = kItemDataError; // the stored data ends inside the stream
            break;
        }
    }
    inflateEnd(&stream);
    return result;
}

HRESULT CZipDecoder::DecodeDeflate64(CZipSource& source, CZipSink& sink)
{
    if (!m_deflate64)
        m_deflate64 = std::make_unique<CDeflate64Decoder>(Deflate64::EVariant::Deflate64);
    else
        m_deflate64->Reset();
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
        std::size_t used = 0;
        std::size_t produced = 0;
        Deflate64::EStatus const status = m_deflate64->Decode(m_input.data() + offset, available - offset, &used,
                                                              m_output.data(), m_output.size(), &produced);
        offset += used;
        RINOK(sink.Write(m_output.data(), produced));
        switch (status) {
        case Deflate64::EStatus::StreamEnd:
            return S_OK;
        case Deflate64::EStatus::DataError:
            return kItemDataError;
        case Deflate64::EStatus::NeedInput:
            if (inputEnded)
                return kItemDataError; // the stored data ends inside the stream
            break;
        case Deflate64::EStatus::NeedOutputSpace:
            break;
        }
    }
}

HRESULT CZipDecoder::DecodeBZip2(CZipSource& source, CZipSink& sink)
{
    bz_stream stream {};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return E_OUTOFMEMORY;
    m_input.resize(kChunkSize);
    m_output.resize(kChunkSize);
    bool inputEnded = false;
    HRESULT result = S_OK;
    for (;;) {
        if (stream.avail_in == 0 && !inputEnded) {
            std::size_t got = 0;
            result = source.Read(m_input.data(), m_input.size(), &got);
            if (result != S_OK)
                break;
            inputEnded = got == 0;
            stream.next_in = reinterpret_cast<char*>(m_input.data());
            stream.avail_in = static_cast<unsigned>(got);
        }
        stream.next_out = reinterpret_cast<char*>(m_output.data());
        stream.avail_out = static_cast<unsigned>(m_output.size());
        int const status = BZ2_bzDecompress(&stream);
        std::size_t const produced = m_output.size() - stream.avail_out;
        result = sink.Write(m_output.data(), produced);
        if (result != S_OK)
            break;
        if (status == BZ_STREAM_END)
            break;
        if (status == BZ_MEM_ERROR) {
            result = E_OUTOFMEMORY;
            break;
        }
        if (status != BZ_OK) {
            result = kItemDataError;
            break;
        }
        if (inputEnded && stream.avail_in == 0 && produced == 0) {
            result = kItemDataError;
            break;
        }
    }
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
            return kItemDataError;
        have += got;
    }
    if (GetUInt16(header + 2) != 5)
        return kItemUnsupported;
    lzma_filter filters[2] {};
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, 5) != LZMA_OK)
        return kItemDataError;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // The decoder never looks further back than the output so far: a dictionary
    // larger than the item is only wasted (or hostile) memory.
    UInt64 const useful = std::max<UInt64>(unpackSize, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > useful)
        options->dict_size = static_cast<uint32_t>(useful);
    if (options->dict_size > kMaxLzmaDictionary) {
        std::free(options);
        return kItemUnsupported;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret const init = lzma_raw_decoder(&stream, filters);
    std::free(options);
    if (init != LZMA_OK)
        return init == LZMA_MEM_ERROR ? E_OUTOFMEMORY : kItemDataError;
    m_input.resize(kChunkSize);
    m_output.resize(kChunkSize);
    bool inputEnded = false;
    HRESULT result = S_OK;
    while (sink.Written() < unpackSize) {
        if (stream.avail_in == 0 && !inputEnded) {
            std::size_t got = 0;
            result = source.Read(m_input.data(), m_input.size(), &got);
            if (result != S_OK)
                break;
            inputEnded = got == 0;
            stream.next_in = m_input.data();
            stream.avail_in = got;
        }
        stream.next_out = m_output.data();
        // Never ask for more than the declared size: without an end marker the
        // stream just stops there.
        stream.avail_out = static_cast<std::size_t>(std::min<UInt64>(m_output.size(), unpackSize - sink.Written()));
        lzma_ret const status = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        std::size_t const produced = static_cast<std::size_t>(stream.next_out - m_output.data());
        result = sink.Write(m_output.data(), produced);
        if (result != S_OK)
            break;
        if (status == LZMA_STREAM_END)
            break;
        if (status == LZMA_MEM_ERROR) {
            result = E_OUTOFMEMORY;
            break;
        }
        if (status != LZMA_OK && status != LZMA_BUF_ERROR) {
            result = kItemDataError;
            break;
        }
        if (inputEnded && stream.avail_in == 0 && produced == 0) {
            result = kItemDataError;
            break;
        }
    }
    lzma_end(&stream);
    return result;
}

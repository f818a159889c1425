// Method decoders of the zip reader, on the codec layer.
#include "handlers/formats/zip/ZipDecoder.h"

#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/zip/ZipFormat.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>

using namespace Zip;

namespace {

// Items up to this size (stored and decoded) are decoded in one piece in memory.
constexpr UInt64 kWholeItemLimit = 16u << 20;
// Buffer size of stored items copied through.
constexpr std::size_t kChunkSize = 256u << 10;
// Zip's LZMA header (PKWARE application note, section 5.8.8): 2 bytes of
// encoder version, 2 bytes of properties size, then the properties.
constexpr std::size_t kLzmaHeaderSize = 4;
constexpr std::size_t kLzmaPropertiesSize = 5;

// The codec and the reusable slot of a method; no slot for LZMA.
struct CMethodCodec {
    Codec::EMethod method;
    std::size_t slot;
};

std::optional<CMethodCodec> CodecOf(UInt16 method)
{
    switch (method) {
    case kMethodDeflate:
        return CMethodCodec { Codec::EMethod::Deflate, 0 };
    case kMethodDeflate64:
        return CMethodCodec { Codec::EMethod::Deflate64, 1 };
    case kMethodBZip2:
        return CMethodCodec { Codec::EMethod::BZip2, 2 };
    case kMethodLzma:
        return CMethodCodec { Codec::EMethod::Lzma, SIZE_MAX };
    default:
        return std::nullopt;
    }
}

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

CZipDecoder::CZipDecoder() = default;
CZipDecoder::~CZipDecoder() = default;

bool CZipDecoder::IsSupported(UInt16 method)
{
    return method == kMethodStore || CodecOf(method).has_value();
}

HRESULT CZipDecoder::Decode(UInt16 method, UInt16, CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink)
{
    HRESULT result;
    if (method == kMethodStore) {
        result = DecodeStore(source, packSize, sink);
    } else {
        Codec::CCoder* coder = nullptr;
        RINOK(PrepareCoder(method, source, unpackSize, coder));
        if (method == kMethodLzma)
            packSize -= std::min<UInt64>(packSize, kLzmaHeaderSize + kLzmaPropertiesSize);
        if (packSize <= kWholeItemLimit && unpackSize <= kWholeItemLimit)
            result = DecodeWhole(*coder, source, packSize, unpackSize, sink);
        else
            result = m_pump.Decode(*coder, source, sink);
    }
    if (result != S_OK)
        return result;
    return sink.Written() == unpackSize ? S_OK : kDataErrorResult;
}

HRESULT CZipDecoder::PrepareCoder(UInt16 method, CZipSource& source, UInt64 unpackSize, Codec::CCoder*& coder)
{
    auto const codec = CodecOf(method);
    if (!codec)
        return kUnsupportedMethodResult;
    if (codec->method == Codec::EMethod::Lzma) {
        UInt8 header[kLzmaHeaderSize + kLzmaPropertiesSize];
        RINOK(source.ReadExact(header, sizeof(header)));
        if (GetUInt16(header + 2) != kLzmaPropertiesSize)
            return kUnsupportedMethodResult;
        Codec::CDecoderParams params;
        params.properties = std::span<const UInt8>(header + kLzmaHeaderSize, kLzmaPropertiesSize);
        params.outputSize = unpackSize;
        RINOK(Codec::CreateDecoder(codec->method, params, m_lzma));
        coder = m_lzma.get();
        return S_OK;
    }
    std::unique_ptr<Codec::CCoder>& slot = m_coders[codec->slot];
    if (slot && slot->Reset()) {
        coder = slot.get();
        return S_OK;
    }
    RINOK(Codec::CreateDecoder(codec->method, {}, slot));
    coder = slot.get();
    return S_OK;
}

HRESULT CZipDecoder::ReadAll(CZipSource& source, UInt64 packSize)
{
    GrowForWholeItem(m_input, static_cast<std::size_t>(packSize));
    return source.ReadExact(m_input.data(), m_input.size());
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

HRESULT CZipDecoder::DecodeWhole(Codec::CCoder& coder, CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink)
{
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
    Codec::EStatus const status = coder.CodeWhole(input, std::span<UInt8>(direct ? direct : m_output.data(), room), produced);
    if (status != Codec::EStatus::End || produced != unpackSize) {
        if (direct)
            sink.CommitDirect(0);
        return status == Codec::EStatus::NoMemory ? E_OUTOFMEMORY : kDataErrorResult;
    }
    return direct ? sink.CommitDirect(produced) : sink.Write(m_output.data(), produced);
}

// Compression back ends of the zip writer.
#include "handlers/formats/zip/ZipEncoder.h"

#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/zip/ZipFormat.h"

#include <algorithm>

using namespace Zip;

namespace {

// bzipBlockSize counts units of this many bytes, so the default 9 becomes a 900000-byte dictionary
// setting.
constexpr UInt32 kBZip2BlockUnit = 100000;

HRESULT CreateZipEncoder(CZipEncodeParams const& params, std::unique_ptr<Codec::CCoder>& coder)
{
    Codec::CEncoderSettings settings;
    // Levels above 9 are cut to 9 for every method.
    settings.level = std::min<UInt32>(params.level, 9);
    Codec::EMethod method;
    switch (params.method) {
    case kMethodStore:
        method = Codec::EMethod::Copy;
        break;
    case kMethodDeflate:
        method = Codec::EMethod::Deflate;
        // A Deflate level of 0 is raised to 1; Deflate64 and BZip2 keep level 0 when it is given.
        settings.level = std::max<UInt32>(settings.level, 1);
        settings.wordSize = params.wordSize;
        break;
    case kMethodDeflate64:
        method = Codec::EMethod::Deflate64;
        settings.wordSize = params.wordSize;
        break;
    case kMethodBZip2:
        method = Codec::EMethod::BZip2;
        settings.dictionary = params.bzipBlockSize * kBZip2BlockUnit;
        break;
    default:
        // Any other method has no encoder; Create turns this, like any other failure, into a null
        // result.
        return E_NOTIMPL;
    }
    return Codec::CreateEncoder(method, settings, coder);
}

}

HRESULT CZipBufferEncoder::Prepare(CZipEncodeParams const& params)
{
    // One writer uses one set of parameters: the encoder made for the first
    // item serves every later one.
    if (m_encoder && m_encoderMethod == params.method)
        return S_OK;
    // The old encoder is freed before the new one is made, and m_encoder stays null when creation
    // fails, so the next Prepare tries again.
    m_encoder.reset();
    RINOK(CreateZipEncoder(params, m_encoder));
    m_encoderMethod = params.method;
    return S_OK;
}

HRESULT CZipBufferEncoder::CompressInto(CZipEncodeParams const& params, std::span<const UInt8> in,
                                        std::span<UInt8> out, std::size_t& size)
{
    size = 0;
    RINOK(Prepare(params));
    // OutputFull means the result did not fit in `out`; `size` is reset to 0 and S_FALSE returned,
    // so the caller can store the item instead.
    switch (m_encoder->CodeWhole(in, out, size)) {
    case Codec::EStatus::End:
        return S_OK;
    case Codec::EStatus::OutputFull:
        size = 0;
        return S_FALSE;
    case Codec::EStatus::NoMemory:
        return E_OUTOFMEMORY;
    default:
        return E_FAIL;
    }
}

HRESULT CZipBufferEncoder::Compress(CZipEncodeParams const& params, std::span<const UInt8> in, CZipBuffer& out)
{
    RINOK(Prepare(params));
    // `out` is sized to the encoder's worst-case bound, so a full output here breaks the bound and
    // becomes E_FAIL. The Prepare call inside CompressInto returns at once because the method
    // matches.
    out.resize(m_encoder->OutputBound(in.size()));
    std::size_t size = 0;
    HRESULT const result = CompressInto(params, in, out, size);
    if (result == S_FALSE)
        return E_FAIL; // the bound was not one
    RINOK(result);
    // This shrinks to the real size; CZipBuffer never zeroes the bytes it grows by.
    out.resize(size);
    return S_OK;
}

std::unique_ptr<CZipStreamEncoder> CZipStreamEncoder::Create(CZipEncodeParams const& params)
{
    std::unique_ptr<Codec::CCoder> coder;
    if (CreateZipEncoder(params, coder) != S_OK)
        return nullptr;
    return std::unique_ptr<CZipStreamEncoder>(new CZipStreamEncoder(std::move(coder)));
}

HRESULT CZipStreamEncoder::Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit)
{
    // The sink calls through this pointer, so `emit` must stay alive for the whole call. Bytes
    // that the encoder produces during Finish also go to this call's callback.
    m_emit.emit = &emit;
    RINOK(m_encoded.Write(data, size));
    return finish ? m_encoded.Finish() : S_OK;
}

// Which library codes which method.
#include "handlers/codecs/CodecFactory.h"

#include "handlers/codecs/bzip2/Bzip2Decoder.h"
#include "handlers/codecs/bzip2/Bzip2Encoder.h"
#include "handlers/codecs/copy/CopyCoder.h"
#include "handlers/codecs/deflate/DeflateDecoder.h"
#include "handlers/codecs/deflate/DeflateEncoder.h"
#include "handlers/codecs/deflate64/Deflate64Coders.h"
#include "handlers/codecs/lzma/LzmaCoder.h"
#include "handlers/codecs/ppmd/PpmdCoders.h"
#include "handlers/codecs/xz/XzCoder.h"
#include "handlers/codecs/zstd/ZstdCoder.h"
#include "handlers/kit/ItemErrors.h"

#include <new>

namespace Codec {

namespace {

// Levels above this are refused for every method, Copy included.
constexpr UInt32 kMaxLevel = 9;
// A bzip2 block size is given in units of 100000 bytes: 900000 gives 9, and 250000 gives 2 by
// integer division.
constexpr UInt32 kBZip2BlockUnit = 100000;
constexpr UInt32 kBZip2MaxUnits = 9;

// A null result of a coder's Create is taken as memory running out. Otherwise the result moves
// into the caller's CCoder pointer.
template<typename Coder>
HRESULT Made(std::unique_ptr<Coder> made, std::unique_ptr<CCoder>& coder)
{
    if (!made)
        return E_OUTOFMEMORY;
    coder = std::move(made);
    return S_OK;
}

}

HRESULT CreateDecoder(EMethod method, CDecoderParams const& params, std::unique_ptr<CCoder>& decoder)
{
    // On any failure the caller's pointer stays empty.
    decoder.reset();
    switch (method) {
    case EMethod::Copy:
        // With nothrow new, a failed allocation reaches Made as null instead of throwing.
        return Made(std::unique_ptr<CCopyCoder>(new (std::nothrow) CCopyCoder), decoder);
    case EMethod::Deflate:
        return Made(CDeflateDecoder::Create(), decoder);
    case EMethod::Deflate64:
        return Made(CDeflate64DecoderCoder::Create(), decoder);
    case EMethod::BZip2:
        return Made(CBzip2Decoder::Create(), decoder);
    case EMethod::Lzma:
    case EMethod::Lzma2:
        // Methods with properties or limits check `params` themselves and return their own
        // results.
        return CLzmaCoder::CreateDecoder(method, params, decoder);
    case EMethod::Ppmd:
        return CPpmdDecoderCoder::Create(params, decoder);
    case EMethod::Xz:
        return CXzCoder::CreateDecoder(params, decoder);
    case EMethod::Zstd:
        return CZstdCoder::CreateDecoder(params, decoder);
    }
    // Reached only for a value outside the enum.
    return kUnsupportedMethodResult;
}

HRESULT CreateEncoder(EMethod method, CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder)
{
    // This check comes before the reset, so on this failure `encoder` keeps whatever it held.
    if (settings.x86Filter && method != EMethod::Lzma && method != EMethod::Lzma2)
        return E_INVALIDARG; // liblzma runs filters only in front of its own compressors
    encoder.reset();
    if (settings.level > kMaxLevel)
        return E_INVALIDARG;
    switch (method) {
    case EMethod::Copy:
        return Made(std::unique_ptr<CCopyCoder>(new (std::nothrow) CCopyCoder), encoder);
    case EMethod::Deflate:
        // Deflate match lengths run from 3 to 258. Deflate64's upper limit below is 65538.
        if (settings.wordSize && (*settings.wordSize < 3 || *settings.wordSize > 258))
            return E_INVALIDARG;
        return Made(CDeflateEncoder::Create(settings.level, settings.wordSize), encoder);
    case EMethod::Deflate64:
        if (settings.wordSize && (*settings.wordSize < 3 || *settings.wordSize > 65538))
            return E_INVALIDARG;
        // Deflate64 has no stored level here: level 0 is raised to 1.
        return Made(CDeflate64EncoderCoder::Create(static_cast<int>(std::max<UInt32>(settings.level, 1)),
                                                   settings.wordSize.value_or(0)),
                    encoder);
    case EMethod::BZip2: {
        // Without a block size the level is bzip2's own -1 to -9.
        UInt32 units = std::max<UInt32>(settings.level, 1);
        if (settings.dictionary) {
            // 99999 gives 0 units and 1000000 gives 10, and both are refused.
            units = *settings.dictionary / kBZip2BlockUnit;
            if (units < 1 || units > kBZip2MaxUnits)
                return E_INVALIDARG;
        }
        return Made(CBzip2Encoder::Create(static_cast<int>(units)), encoder);
    }
    case EMethod::Lzma:
    case EMethod::Lzma2:
        return CLzmaCoder::CreateEncoder(method, settings, encoder);
    case EMethod::Ppmd: {
        // The model memory comes as the dictionary and the model order as the word size.
        CPpmdProperties properties;
        // value_or keeps the defaults of CPpmdProperties for settings that are not given.
        properties.memory = settings.dictionary.value_or(properties.memory);
        properties.order = settings.wordSize.value_or(properties.order);
        return CPpmdEncoderCoder::Create(properties, encoder);
    }
    case EMethod::Xz:
        return CXzCoder::CreateEncoder(settings, encoder);
    case EMethod::Zstd:
        return CZstdCoder::CreateEncoder(settings, encoder);
    }
    // Reached only for a value outside the enum.
    return E_NOTIMPL;
}

}

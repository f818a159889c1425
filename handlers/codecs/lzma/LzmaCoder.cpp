// LZMA and LZMA2 coding over liblzma.
#include "handlers/codecs/lzma/LzmaCoder.h"

#include "handlers/codecs/lzma/LzmaStep.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <new>

namespace Codec {

namespace {

constexpr UInt32 kMinDictionary = 4096; // LZMA_DICT_SIZE_MIN
// lc + lp may not exceed 4 in LZMA2; LZMA1 allows lc up to 8 and lp, pb up to 4.
constexpr unsigned kMaxPropertiesByte = 9 * 5 * 5 - 1;
constexpr unsigned kMaxLzma2DictionaryByte = 40;
constexpr UInt32 kMaxWordSize = 273; // LZMA_MATCH_LEN_MAX

HRESULT ReadLzmaProperties(std::span<const UInt8> properties, lzma_options_lzma& options)
{
    if (properties.size() != 5 || properties[0] > kMaxPropertiesByte)
        return kDataErrorResult;
    unsigned const byte = properties[0];
    options.lc = byte % 9;
    options.lp = (byte / 9) % 5;
    options.pb = byte / 45;
    if (options.lc > LZMA_LCLP_MAX || options.lp > LZMA_LCLP_MAX || options.pb > LZMA_PB_MAX)
        return kUnsupportedMethodResult;
    options.dict_size = UInt32(properties[1]) | (UInt32(properties[2]) << 8) | (UInt32(properties[3]) << 16)
        | (UInt32(properties[4]) << 24);
    return S_OK;
}

HRESULT ReadLzma2Properties(std::span<const UInt8> properties, lzma_options_lzma& options)
{
    if (properties.size() != 1 || properties[0] > kMaxLzma2DictionaryByte)
        return kDataErrorResult;
    unsigned const byte = properties[0];
    options.dict_size = byte == kMaxLzma2DictionaryByte ? UINT32_MAX : (2u | (byte & 1u)) << (byte / 2 + 11);
    return S_OK;
}

// The LZMA2 properties byte: the smallest dictionary size it can name that
// holds `size`.
UInt8 Lzma2DictionaryByte(UInt32 size)
{
    for (unsigned byte = 0; byte < kMaxLzma2DictionaryByte; ++byte) {
        if (((2u | (byte & 1u)) << (byte / 2 + 11)) >= size)
            return static_cast<UInt8>(byte);
    }
    return kMaxLzma2DictionaryByte;
}

}

CLzmaCoder::CLzmaCoder(EMethod method, ERole role, lzma_options_lzma const& options)
    : m_method(method)
    , m_role(role)
    , m_options(options)
{
}

CLzmaCoder::~CLzmaCoder()
{
    lzma_end(&m_stream);
}

HRESULT CLzmaCoder::CreateDecoder(EMethod method, CDecoderParams const& params, std::unique_ptr<CCoder>& decoder)
{
    lzma_options_lzma options {};
    RINOK(method == EMethod::Lzma ? ReadLzmaProperties(params.properties, options)
                                  : ReadLzma2Properties(params.properties, options));
    if (method == EMethod::Lzma) {
        // With a known size the stream may end there, with or without a marker.
        lzma_set_ext_size(options, params.outputSize.value_or(UINT64_MAX));
        options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    }
    // The decoder never looks further back than the output so far: a
    // dictionary larger than the whole output is only wasted (or hostile) memory.
    if (params.outputSize)
        options.dict_size = static_cast<UInt32>(
            std::min<UInt64>(options.dict_size, std::max<UInt64>(*params.outputSize, kMinDictionary)));
    options.dict_size = std::max(options.dict_size, kMinDictionary);
    if (options.dict_size > params.maxDictionary)
        return kUnsupportedMethodResult;
    std::unique_ptr<CLzmaCoder> coder(new (std::nothrow) CLzmaCoder(method, ERole::Decoder, options));
    if (!coder)
        return E_OUTOFMEMORY;
    lzma_ret const started = coder->Start();
    if (started != LZMA_OK)
        return started == LZMA_MEM_ERROR ? E_OUTOFMEMORY : kUnsupportedMethodResult;
    decoder = std::move(coder);
    return S_OK;
}

HRESULT CLzmaCoder::CreateEncoder(EMethod method, CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder)
{
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, std::min<UInt32>(settings.level, 9)))
        return E_INVALIDARG;
    if (settings.dictionary) {
        if (*settings.dictionary < kMinDictionary || *settings.dictionary > (UInt32(1) << 30) + (UInt32(1) << 29))
            return E_INVALIDARG;
        options.dict_size = *settings.dictionary;
    }
    if (settings.wordSize) {
        if (*settings.wordSize < 5 || *settings.wordSize > kMaxWordSize)
            return E_INVALIDARG;
        options.nice_len = *settings.wordSize;
    }
    if (method == EMethod::Lzma) {
        options.ext_flags = 0; // no end marker
        lzma_set_ext_size(options, UINT64_MAX);
    }
    std::unique_ptr<CLzmaCoder> coder(new (std::nothrow) CLzmaCoder(method, ERole::Encoder, options));
    if (!coder)
        return E_OUTOFMEMORY;
    coder->m_x86Filter = settings.x86Filter;
    lzma_ret const started = coder->Start();
    if (started != LZMA_OK)
        return started == LZMA_MEM_ERROR ? E_OUTOFMEMORY : E_INVALIDARG;
    encoder = std::move(coder);
    return S_OK;
}

lzma_ret CLzmaCoder::Start()
{
    m_ended = false;
    lzma_filter filters[3] {};
    std::size_t count = 0;
    if (m_x86Filter)
        filters[count++].id = LZMA_FILTER_X86; // no options: start offset 0, as 7z's converter counts
    filters[count].id = m_method == EMethod::Lzma ? LZMA_FILTER_LZMA1EXT : LZMA_FILTER_LZMA2;
    filters[count++].options = &m_options;
    filters[count].id = LZMA_VLI_UNKNOWN;
    // liblzma reuses the state of the same coder kind when it can.
    return m_role == ERole::Decoder ? lzma_raw_decoder(&m_stream, filters) : lzma_raw_encoder(&m_stream, filters);
}

bool CLzmaCoder::Reset()
{
    return Start() == LZMA_OK;
}

EStatus CLzmaCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    EStatus const result = CodeLzmaStep(m_stream, buffers, input, m_role == ERole::Decoder);
    if (result == EStatus::End)
        m_ended = true;
    return result;
}

std::size_t CLzmaCoder::OutputBound(std::size_t inSize) const
{
    if (m_role == ERole::Decoder)
        return 0;
    // Incompressible input grows by a little over 1 % in LZMA and by 3 bytes
    // per chunk of up to 64 KiB in LZMA2 (which then stores it).
    return inSize + inSize / 32 + 4096;
}

std::vector<UInt8> CLzmaCoder::Properties() const
{
    if (m_method == EMethod::Lzma2)
        return { Lzma2DictionaryByte(m_options.dict_size) };
    UInt32 const dictionary = m_options.dict_size;
    return { static_cast<UInt8>((m_options.pb * 5 + m_options.lp) * 9 + m_options.lc), static_cast<UInt8>(dictionary),
        static_cast<UInt8>(dictionary >> 8), static_cast<UInt8>(dictionary >> 16), static_cast<UInt8>(dictionary >> 24) };
}

}

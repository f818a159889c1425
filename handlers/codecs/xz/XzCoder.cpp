// .xz files coded with liblzma's stream coders.
#include "handlers/codecs/xz/XzCoder.h"

#include "handlers/codecs/lzma/LzmaStep.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <new>
#include <unistd.h>

namespace Codec {

namespace {

// A threaded decoder holds a whole block's input and output per thread; past
// this much it decodes the block in the caller's thread instead.
constexpr UInt64 kThreadedDecoderMemory = 512u << 20;
// The stream decoder's own state beside the dictionary.
constexpr UInt64 kDecoderOverhead = 1u << 20;

// Threaded encoders may use a quarter of the machine's memory, as xz itself
// allows by default; past it the thread count comes down.
UInt64 EncoderMemoryBudget()
{
    long const pages = sysconf(_SC_PHYS_PAGES);
    long const pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UInt64(1) << 30;
    return UInt64(pages) * UInt64(pageSize) / 4;
}

lzma_mt ThreadOptions(UInt32 threads, UInt32 preset)
{
    lzma_mt options {};
    options.threads = threads;
    options.preset = preset;
    options.check = LZMA_CHECK_CRC64;
    return options;
}

}

CXzCoder::CXzCoder(ERole role, UInt32 preset, UInt32 threads, UInt64 memoryLimit)
    : m_role(role)
    , m_preset(preset)
    , m_threads(threads)
    , m_memoryLimit(memoryLimit)
{
}

CXzCoder::~CXzCoder()
{
    lzma_end(&m_stream);
}

HRESULT CXzCoder::CreateDecoder(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder)
{
    std::unique_ptr<CXzCoder> coder(new (std::nothrow) CXzCoder(
        ERole::Decoder, 0, std::max<UInt32>(params.threads, 1), params.maxDictionary + kDecoderOverhead));
    if (!coder)
        return E_OUTOFMEMORY;
    lzma_ret const started = coder->Start();
    if (started != LZMA_OK)
        return started == LZMA_MEM_ERROR ? E_OUTOFMEMORY : kUnsupportedMethodResult;
    decoder = std::move(coder);
    return S_OK;
}

HRESULT CXzCoder::CreateEncoder(CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder)
{
    if (settings.dictionary || settings.wordSize)
        return E_INVALIDARG; // the level's preset decides both
    UInt32 const preset = settings.level;
    UInt32 threads = std::max<UInt32>(settings.threads, 1);
    UInt64 const budget = EncoderMemoryBudget();
    while (threads > 1) {
        lzma_mt const options = ThreadOptions(threads, preset);
        if (lzma_stream_encoder_mt_memusage(&options) <= budget)
            break;
        --threads;
    }
    std::unique_ptr<CXzCoder> coder(new (std::nothrow) CXzCoder(ERole::Encoder, preset, threads, 0));
    if (!coder)
        return E_OUTOFMEMORY;
    lzma_ret const started = coder->Start();
    if (started != LZMA_OK)
        return started == LZMA_MEM_ERROR ? E_OUTOFMEMORY : E_INVALIDARG;
    encoder = std::move(coder);
    return S_OK;
}

lzma_ret CXzCoder::Start()
{
    m_ended = false;
    if (m_role == ERole::Encoder) {
        if (m_threads <= 1)
            return lzma_easy_encoder(&m_stream, m_preset, LZMA_CHECK_CRC64);
        lzma_mt const options = ThreadOptions(m_threads, m_preset);
        return lzma_stream_encoder_mt(&m_stream, &options);
    }
    // Several streams one after another make one file, as xz reads them; a
    // check liblzma cannot compute is reported, not skipped.
    UInt32 const flags = LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK;
    if (m_threads <= 1)
        return lzma_stream_decoder(&m_stream, m_memoryLimit, flags);
    lzma_mt options {};
    options.flags = flags;
    options.threads = m_threads;
    options.memlimit_threading = kThreadedDecoderMemory;
    options.memlimit_stop = m_memoryLimit;
    return lzma_stream_decoder_mt(&m_stream, &options);
}

bool CXzCoder::Reset()
{
    return Start() == LZMA_OK;
}

EStatus CXzCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    EStatus const result = CodeLzmaStep(m_stream, buffers, input, m_role == ERole::Decoder);
    if (result == EStatus::End)
        m_ended = true;
    return result;
}

std::size_t CXzCoder::OutputBound(std::size_t inSize) const
{
    return m_role == ERole::Decoder ? 0 : lzma_stream_buffer_bound(inSize);
}

}

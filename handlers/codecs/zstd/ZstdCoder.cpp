// Zstandard coding with libzstd's streaming functions.
#include "handlers/codecs/zstd/ZstdCoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <zstd_errors.h>

namespace Codec {

namespace {

constexpr int kMinWindowLog = 10; // ZSTD_WINDOWLOG_ABSOLUTEMIN
constexpr int kMaxWindowLog = 31; // ZSTD_WINDOWLOG_MAX on 64-bit machines
constexpr UInt32 kMaxLevel = 9;
// Index: the program's level 1 to 9.
constexpr std::array<int, kMaxLevel + 1> kLevels = { 0, 1, 2, 3, 5, 7, 9, 12, 15, 19 };

EStatus StatusOfError(std::size_t result)
{
    switch (ZSTD_getErrorCode(result)) {
    case ZSTD_error_memory_allocation:
        return EStatus::NoMemory;
    case ZSTD_error_frameParameter_windowTooLarge:
    case ZSTD_error_frameParameter_unsupported:
        return EStatus::Unsupported;
    default:
        return EStatus::DataError;
    }
}

}

int ZstdLevel(UInt32 level)
{
    return level >= 1 && level <= kMaxLevel ? kLevels[level] : 0;
}

CZstdCoder::~CZstdCoder()
{
    ZSTD_freeDCtx(m_decoder);
    ZSTD_freeCCtx(m_encoder);
}

HRESULT CZstdCoder::CreateDecoder(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder)
{
    std::unique_ptr<CZstdCoder> coder(new (std::nothrow) CZstdCoder);
    if (!coder || !(coder->m_decoder = ZSTD_createDCtx()))
        return E_OUTOFMEMORY;
    // The window is the memory a frame makes the decoder allocate up front.
    int const windowLog = std::clamp(static_cast<int>(std::bit_width(params.maxDictionary)) - 1, kMinWindowLog,
                                     kMaxWindowLog);
    if (ZSTD_isError(ZSTD_DCtx_setParameter(coder->m_decoder, ZSTD_d_windowLogMax, windowLog)))
        return E_FAIL;
    decoder = std::move(coder);
    return S_OK;
}

HRESULT CZstdCoder::CreateEncoder(CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder)
{
    if (settings.dictionary || settings.wordSize)
        return E_INVALIDARG; // the level decides both
    int const level = ZstdLevel(settings.level);
    if (level == 0)
        return E_INVALIDARG; // zstd cannot store
    std::unique_ptr<CZstdCoder> coder(new (std::nothrow) CZstdCoder);
    if (!coder || !(coder->m_encoder = ZSTD_createCCtx()))
        return E_OUTOFMEMORY;
    ZSTD_CCtx* const context = coder->m_encoder;
    if (ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level))
        || ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1)))
        return E_INVALIDARG;
    // Workers need a library built with threads; without them one thread codes.
    if (settings.threads > 1)
        ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, static_cast<int>(settings.threads));
    encoder = std::move(coder);
    return S_OK;
}

bool CZstdCoder::Reset()
{
    m_inFrame = m_sawFrame = m_ended = false;
    if (m_decoder)
        return !ZSTD_isError(ZSTD_DCtx_reset(m_decoder, ZSTD_reset_session_only));
    return !ZSTD_isError(ZSTD_CCtx_reset(m_encoder, ZSTD_reset_session_only));
}

EStatus CZstdCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (m_ended)
        return EStatus::End;
    return m_decoder ? Decode(buffers, input) : Encode(buffers, input);
}

EStatus CZstdCoder::Decode(CCodeBuffers& buffers, EInput input)
{
    ZSTD_inBuffer in { buffers.in, buffers.inSize, 0 };
    ZSTD_outBuffer out { buffers.out, buffers.outSize, 0 };
    // Nothing left to decode and no frame open: the file ends here.
    if (input == EInput::End && in.size == 0 && !m_inFrame) {
        if (!m_sawFrame)
            return EStatus::DataError; // no frame at all
        m_ended = true;
        return EStatus::End;
    }
    if (in.size == 0 && !m_inFrame)
        return EStatus::Ok; // between frames, waiting for more input
    std::size_t const result = ZSTD_decompressStream(m_decoder, &out, &in);
    buffers.Take(in.pos);
    buffers.Give(out.pos);
    if (ZSTD_isError(result))
        return StatusOfError(result);
    // 0: a frame (or a skippable frame) is complete and all of its output was
    // handed out; the next bytes, if any, begin another frame.
    m_inFrame = result != 0;
    if (!m_inFrame)
        m_sawFrame = true;
    if (input == EInput::End && m_inFrame && in.pos == 0 && out.pos == 0 && buffers.outSize != 0)
        return EStatus::DataError; // cut short inside a frame
    if (input == EInput::End && buffers.inSize == 0 && !m_inFrame) {
        m_ended = true;
        return EStatus::End;
    }
    return EStatus::Ok;
}

EStatus CZstdCoder::Encode(CCodeBuffers& buffers, EInput input)
{
    ZSTD_inBuffer in { buffers.in, buffers.inSize, 0 };
    ZSTD_outBuffer out { buffers.out, buffers.outSize, 0 };
    std::size_t const result
        = ZSTD_compressStream2(m_encoder, &out, &in, input == EInput::End ? ZSTD_e_end : ZSTD_e_continue);
    buffers.Take(in.pos);
    buffers.Give(out.pos);
    if (ZSTD_isError(result))
        return ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? EStatus::NoMemory : EStatus::DataError;
    if (input == EInput::End && result == 0) {
        m_ended = true;
        return EStatus::End;
    }
    return EStatus::Ok;
}

std::size_t CZstdCoder::OutputBound(std::size_t inSize) const
{
    return m_decoder ? 0 : ZSTD_compressBound(inSize);
}

}

// Reading, checking and writing the whole-file formats.
#include "handlers/formats/wholefile/WholeFileHandler.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/wholefile/WholeFileDecoder.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>

namespace {

// A format's startSize is clamped to this, so the read never passes the end of the buffer.
constexpr std::size_t kMaxStartSize = 16;
// A file may make a decoder allocate this much for its dictionary or window:
// as much as xz's largest presets and zstd's long mode need, with room to spare.
constexpr UInt64 kMaxDecoderDictionary = 1u << 30;
// Decoding threads; xz decodes the blocks of multi-block streams in parallel.
constexpr UInt32 kMaxDecoderThreads = 8;

}

// Short files and wrong signatures give S_FALSE, not an error. When readSize returns S_FALSE,
// info.size is left untouched and the file is still accepted; only a failure code rejects it.
HRESULT CWholeFileHandler::ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info)
{
    UInt8 start[kMaxStartSize];
    std::size_t const size = std::min(m_format.startSize, kMaxStartSize);
    RINOK(SeekTo(stream, 0));
    RINOK(ReadExactly(stream, start, size)); // S_FALSE for a file shorter than that
    if (!m_format.isStart(start))
        return S_FALSE;
    if (m_format.readSize) {
        UInt64 length = 0;
        UInt64 decodedSize = 0;
        RINOK(GetStreamLength(stream, &length));
        HRESULT const read = m_format.readSize(stream, length, decodedSize);
        if (FAILED(read))
            return read;
        if (read == S_OK)
            info.size = decodedSize;
    }
    return S_OK;
}

HRESULT CWholeFileHandler::CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    Codec::CDecoderParams params;
    params.maxDictionary = kMaxDecoderDictionary;
    // At most eight threads, and fewer on machines with fewer processors.
    params.threads = std::min(ProcessorCount(), kMaxDecoderThreads);
    return CWholeFileDecoder::Create(stream, m_format.method, params, decoder);
}

// With both unset, Encode falls back to the format's default level and the processor count.
void CWholeFileHandler::ResetProperties()
{
    m_level.reset();
    m_threads.reset();
}

HRESULT CWholeFileHandler::SetProperty(const wchar_t* name, PROPVARIANT const& value)
{
    // A bad value returns E_INVALIDARG and keeps the previous setting. "m" cannot change the
    // method; it may only name this format's own method or format. Any other property name is
    // refused.
    if (PropertyNameIs(name, L"x")) {
        auto const level = PropGetLevel(value);
        if (!level)
            return E_INVALIDARG;
        m_level = *level;
        return S_OK;
    }
    if (PropertyNameIs(name, L"mt")) {
        auto const threads = PropGetThreads(value);
        if (!threads)
            return E_INVALIDARG;
        m_threads = *threads;
        return S_OK;
    }
    if (PropertyNameIs(name, L"m")) {
        auto const method = PropGetString(value);
        if (method && (PropertyNameIs(method->c_str(), m_format.methodName)
                       || PropertyNameIs(method->c_str(), m_format.formatName)))
            return S_OK;
        return E_INVALIDARG;
    }
    return E_INVALIDARG;
}

// The item description is not used; ownership of the encoder passes to EncodeStream.
HRESULT CWholeFileHandler::Encode(IReadStream* input, IWriteStream* output, CEncodeItem const&,
                                  EncodeProgress const& progress)
{
    Codec::CEncoderSettings settings;
    settings.level = m_level.value_or(m_format.defaultLevel);
    settings.threads = m_threads.value_or(ProcessorCount());
    std::unique_ptr<Codec::CCoder> encoder;
    RINOK(Codec::CreateEncoder(m_format.method, settings, encoder));
    return Codec::EncodeStream(std::move(encoder), input, output, progress);
}

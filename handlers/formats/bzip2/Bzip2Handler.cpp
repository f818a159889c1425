// The BZip2 handler library: stream check, encoding, settings, entry points.
#include "handlers/formats/bzip2/Bzip2Handler.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/bzip2/Bzip2Decoder.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"


namespace {

constexpr UInt8 kBzip2Signature[] = { 'B', 'Z', 'h' };
constexpr UInt64 kBlockUnit = 100000;
constexpr int kMaxBlockSize = 9;

}

// Only the first four bytes at offset 0 are checked; S_FALSE tells the caller the stream is not
// bzip2.
HRESULT CBzip2Handler::ReadHeader(ISeekReadStream* stream, CSingleStreamInfo&)
{
    UInt8 magic[4];
    RINOK(SeekTo(stream, 0));
    RINOK(ReadExactly(stream, magic, sizeof(magic)));
    return IsBzip2StreamStart(magic) ? S_OK : S_FALSE;
}

HRESULT CBzip2Handler::CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    return CBzip2Decoder::Create(stream, decoder);
}

void CBzip2Handler::ResetProperties()
{
    // Nine units of 100000 bytes, so 900000-byte blocks by default.
    m_blockSize = kMaxBlockSize;
}

HRESULT CBzip2Handler::SetProperty(const wchar_t* name, PROPVARIANT const& value)
{
    if (PropertyNameIs(name, L"x")) {
        // The level picks the block size; bzip2 has no level that stores.
        auto level = PropGetLevel(value);
        if (!level || *level == 0)
            return E_INVALIDARG;
        m_blockSize = static_cast<int>(*level);
        return S_OK;
    }
    if (PropertyNameIs(name, L"d")) {
        // A block size in bytes: 100000 to 999999 give one to nine units (the
        // program offers multiples of 100 KiB, which fall inside).
        auto size = PropGetSize(value);
        // The accepted range is 100000 through 999999. Integer division truncates, so 250000 gives
        // 2 units (200000 bytes) and 999999 gives 9; 1000000 is refused.
        if (!size || *size < kBlockUnit || *size >= (kMaxBlockSize + 1) * kBlockUnit)
            return E_INVALIDARG;
        m_blockSize = static_cast<int>(*size / kBlockUnit);
        return S_OK;
    }
    if (PropertyNameIs(name, L"m")) {
        auto method = PropGetString(value);
        // The only method name accepted is BZip2, compared with PropertyNameIs; any other string,
        // or a value that is not a string, is refused.
        return method && PropertyNameIs(method->c_str(), L"BZip2") ? S_OK : E_INVALIDARG;
    }
    return E_INVALIDARG;
}

HRESULT CBzip2Handler::Encode(IReadStream* input, IWriteStream* output, CEncodeItem const&,
                              EncodeProgress const& progress)
{
    Codec::CEncoderSettings settings;
    // The block size reaches the encoder through the dictionary field, in bytes: for example, 9
    // units give 900000.
    settings.dictionary = static_cast<UInt32>(m_blockSize * kBlockUnit);
    std::unique_ptr<Codec::CCoder> encoder;
    RINOK(Codec::CreateEncoder(Codec::EMethod::BZip2, settings, encoder));
    return Codec::EncodeStream(std::move(encoder), input, output, progress);
}

namespace {
// The factory creates a new handler and returns it as an IArchiveReader pointer, so the caller
// gets the reader interface of the handler.
CFormatDescription const kBzip2Format {
    L"BZip2",
    MakeFormatClassId(0x04),
    L"bz2 bzip2 tbz2 tbz",
    L"* * .tar .tar",
    true,
    true,
    kBzip2Signature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CBzip2Handler); },
};
}

KELBRA_EXPORT_FORMAT(kBzip2Format)

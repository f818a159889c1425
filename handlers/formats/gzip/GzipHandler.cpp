// The GZip handler library: header reading, encoding, settings, entry points.
#include "handlers/formats/gzip/GzipHandler.h"

#include "handlers/formats/gzip/GzipDecoder.h"
#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UnixTime.h"

#include <vector>

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr UInt8 kGzipSignature[] = { 0x1F, 0x8B, 0x08 };
constexpr int kGzipWindowBits = MAX_WBITS + 16; // zlib writes the gzip framing
constexpr int kOsUnix = 3;

// Owns a deflate stream for one Encode call.
class CDeflateStream {
public:
    ~CDeflateStream()
    {
        if (m_ready)
            deflateEnd(&m_zlib);
    }
    HRESULT Init(int level)
    {
        if (deflateInit2(&m_zlib, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return E_OUTOFMEMORY;
        m_ready = true;
        return S_OK;
    }
    z_stream& Get() { return m_zlib; }

private:
    z_stream m_zlib {};
    bool m_ready { false };
};

}

HRESULT CGzipHandler::ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info)
{
    CBufferedInput input(stream, 0);
    CGzipMemberHeader header;
    RINOK(ReadGzipMemberHeader(input, header));
    if (header.hasName)
        info.name = DecodeGzipName(header.name);
    if (header.modificationTime)
        info.writeTime = FileTimeFromUnix(header.modificationTime);
    return S_OK;
}

HRESULT CGzipHandler::CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    return CGzipDecoder::Create(stream, decoder);
}

void CGzipHandler::ResetProperties()
{
    m_level = Z_DEFAULT_COMPRESSION;
}

HRESULT CGzipHandler::SetProperty(const wchar_t* name, PROPVARIANT const& value)
{
    if (PropertyNameIs(name, L"x")) {
        auto level = PropGetLevel(value);
        if (!level)
            return E_INVALIDARG;
        m_level = static_cast<int>(*level);
        return S_OK;
    }
    if (PropertyNameIs(name, L"m")) {
        // Deflate is the only method of the format ("Gemb" is its name in the program).
        auto method = PropGetString(value);
        if (method && (PropertyNameIs(method->c_str(), L"Deflate") || PropertyNameIs(method->c_str(), L"Gemb")))
            return S_OK;
        return E_INVALIDARG;
    }
    return E_INVALIDARG;
}

HRESULT CGzipHandler::Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                             EncodeProgress const& progress)
{
    CDeflateStream deflater;
    RINOK(deflater.Init(m_level));
    z_stream& zlib = deflater.Get();

    std::string name = EncodeGzipName(item.path);
    gz_header header {};
    header.os = kOsUnix;
    if (item.writeTime) {
        CUnixTime const time = UnixFromFileTime(*item.writeTime);
        // MTIME holds 32 unsigned bits; 0 means "no time", so out-of-range times are left out.
        if (time.seconds > 0 && time.seconds <= Int64(UINT32_MAX))
            header.time = static_cast<uLong>(time.seconds);
    }
    if (!name.empty())
        header.name = reinterpret_cast<Bytef*>(name.data());
    if (deflateSetHeader(&zlib, &header) != Z_OK)
        return E_FAIL;

    std::vector<UInt8> in(kChunk);
    std::vector<UInt8> out(kChunk);
    UInt64 consumed = 0;
    bool finished = false;
    while (!finished) {
        std::size_t got = 0;
        RINOK(ReadFully(input, in.data(), in.size(), &got));
        consumed += got;
        int const flush = got < in.size() ? Z_FINISH : Z_NO_FLUSH;
        zlib.next_in = in.data();
        zlib.avail_in = static_cast<uInt>(got);
        do {
            zlib.next_out = out.data();
            zlib.avail_out = static_cast<uInt>(out.size());
            int const status = deflate(&zlib, flush);
            if (status == Z_STREAM_ERROR)
                return E_FAIL;
            RINOK(WriteFully(output, out.data(), out.size() - zlib.avail_out));
            if (status == Z_STREAM_END)
                finished = true;
        } while (zlib.avail_out == 0 || (flush == Z_FINISH && !finished));
        RINOK(progress(consumed));
    }
    return S_OK;
}

namespace {
CFormatDescription const kGzipFormat {
    L"GZip",
    MakeFormatClassId(0x03),
    L"gz gzip tgz tpz",
    L"* * .tar .tar",
    true,
    true,
    kGzipSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CGzipHandler); },
};
}

KELBRA_EXPORT_FORMAT(kGzipFormat)

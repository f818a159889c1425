// The GZip handler library: header reading, encoding, settings, entry points.
#include "handlers/formats/gzip/GzipHandler.h"

#include "handlers/formats/gzip/GzipDecoder.h"
#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/formats/gzip/GzipMemberEncoder.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UnixTime.h"

#include <vector>

namespace {

constexpr UInt8 kGzipSignature[] = { 0x1F, 0x8B, 0x08 };
// The "normal" level of the program's scale.
constexpr UInt32 kDefaultLevel = 5;

}

// Only the first member's header is read, through a buffered input of its own that starts at
// offset 0; its name and time stand for the whole item, and later members are not looked at here.
HRESULT CGzipHandler::ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info)
{
    CBufferedInput input(stream, 0);
    CGzipMemberHeader header;
    RINOK(ReadGzipMemberHeader(input, header));
    // The flag decides, not the stored bytes: a header whose name flag is set gets info.name even
    // when the stored name is empty.
    if (header.hasName)
        info.name = DecodeGzipName(header.name);
    // A stored time of 0 means that no time was written, so such files leave writeTime unset.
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
    // With the level cleared, Encode falls back to kDefaultLevel.
    m_level.reset();
}

HRESULT CGzipHandler::SetProperty(const wchar_t* name, PROPVARIANT const& value)
{
    if (PropertyNameIs(name, L"x")) {
        auto level = PropGetLevel(value);
        // A value PropGetLevel rejects fails the call with E_INVALIDARG and leaves any earlier
        // level in place.
        if (!level)
            return E_INVALIDARG;
        m_level = *level;
        return S_OK;
    }
    if (PropertyNameIs(name, L"m")) {
        // Deflate is the only method of the format ("Gemb" is its name in the program).
        auto method = PropGetString(value);
        // Accepting stores nothing, since the format has only one method to choose.
        if (method && (PropertyNameIs(method->c_str(), L"Deflate") || PropertyNameIs(method->c_str(), L"Gemb")))
            return S_OK;
        return E_INVALIDARG;
    }
    // Every other property name is refused, so settings meant for other formats fail here.
    return E_INVALIDARG;
}

HRESULT CGzipHandler::Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                             EncodeProgress const& progress)
{
    // 0 stays in the header when the item has no write time or its time does not fit, for example
    // a time before 1970.
    UInt32 time = 0;
    if (item.writeTime) {
        CUnixTime const unixTime = UnixFromFileTime(*item.writeTime);
        // MTIME holds 32 unsigned bits; 0 means "no time", so out-of-range times are left out.
        if (unixTime.seconds > 0 && unixTime.seconds <= Int64(UINT32_MAX))
            time = static_cast<UInt32>(unixTime.seconds);
    }
    // Only the last part of the item's path is stored as the name, and an empty result makes the
    // writer leave the name field out.
    return EncodeGzipMembers(input, output, m_level.value_or(kDefaultLevel), EncodeGzipName(item.path), time, progress);
}

namespace {
// The factory lambda makes a new handler on each call and hands it out through its IArchiveReader
// base.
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

// Item properties of the zip reader.
#include "handlers/formats/zip/ZipItemProperties.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/zip/ZipExtraField.h"
#include "handlers/formats/zip/ZipNames.h"
#include "handlers/formats/zip/ZipTime.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"

namespace Zip {

namespace {

// Bits of the MS-DOS attribute byte that mean the same on this platform:
// read-only, hidden, system, folder, archive.
constexpr UInt32 kDosAttributeMask = 0x37;

std::wstring MethodName(UInt16 method)
{
    // Known method ids get a name; any other id is shown as its decimal number, so 200 gives
    // "200".
    switch (method) {
    case kMethodStore:
        return L"Store";
    case 1:
        return L"Shrink";
    case 6:
        return L"Implode";
    case kMethodDeflate:
        return L"Deflate";
    case kMethodDeflate64:
        return L"Deflate64";
    case kMethodBZip2:
        return L"BZip2";
    case kMethodLzma:
        return L"LZMA";
    case 93:
        return L"Zstd";
    case 95:
        return L"XZ";
    case 98:
        return L"PPMd";
    default:
        return std::to_wstring(method);
    }
}

std::wstring HostName(UInt8 host)
{
    static const wchar_t* const kNames[] = { L"FAT", L"AMIGA", L"VMS", L"Unix", L"VM/CMS", L"Atari", L"HPFS",
        L"Macintosh", L"Z-System", L"CP/M", L"NTFS", L"MVS", L"VSE", L"Acorn", L"VFAT", L"MVS", L"BeOS", L"Tandem",
        L"OS/400", L"OS X" };
    // The host byte indexes the table; values past its end are shown as numbers.
    if (host < std::size(kNames))
        return kNames[host];
    return std::to_wstring(host);
}

std::optional<FILETIME> ItemTime(CZipItem const& item, int slot)
{
    // The NTFS extra field is tried first, then the Unix one, and only the slot-2 time falls back
    // to the DOS date and time, which every item has.
    CItemTimes const ntfs = ReadNtfsTimes(item.extra);
    if (ntfs[slot])
        return ntfs[slot];
    CItemTimes const unix = ReadUnixTimes(item.extra);
    if (unix[slot])
        return unix[slot];
    if (slot == 2)
        return DosTimeToFileTime(item.dosTime);
    return std::nullopt;
}

}

UInt32 ItemAttributes(CZipItem const& item)
{
    bool const folder = item.IsFolder();
    // Items whose high half holds a POSIX mode take their attributes only from that mode.
    if (item.UsesPosixMode())
        return AttributesFromPosixMode(item.externalAttributes >> 16, folder);
    UInt32 attributes = item.externalAttributes & kDosAttributeMask;
    if (folder)
        attributes |= kAttributeFolder;
    // With no bit left after masking, kAttributeNormal is returned, so the result is never 0.
    return attributes == 0 ? kAttributeNormal : attributes;
}

std::wstring MethodText(CZipItem const& item)
{
    std::wstring text;
    // Strong encryption is checked first and wins over the AES and ZipCrypto labels.
    if (item.flags & kFlagStrongEncryption)
        text = L"StrongCrypto ";
    else if (item.IsEncrypted() && item.aes)
        text = L"AES-" + std::to_wstring(64 + 64 * item.aes->strength) + L" ";
    else if (item.IsEncrypted())
        text = L"ZipCrypto ";
    return text + MethodName(item.RealMethod());
}

HRESULT GetItemProperty(CZipItem const& item, PROPID id, UINT codePage, PROPVARIANT* value)
{
    switch (id) {
    case kpidPath:
        // The code page is passed on, so the same item can decode differently after the settings
        // change.
        return PropSetString(value, DecodeItemPath(item, codePage));
    case kpidIsFolder:
        return PropSetBool(value, item.IsFolder());
    case kpidSize:
        return PropSetUInt64(value, item.unpackSize);
    case kpidPackedSize:
        return PropSetUInt64(value, item.packSize);
    case kpidAttributes:
        return PropSetUInt32(value, ItemAttributes(item));
    case kpidCreationTime:
    case kpidAccessTime:
    case kpidWriteTime: {
        // The offset from kpidCreationTime is the slot; ItemTime uses the DOS fallback only for
        // slot 2.
        auto const time = ItemTime(item, static_cast<int>(id - kpidCreationTime));
        return time ? PropSetFileTime(value, *time) : PropClear(value);
    }
    case kpidEncrypted:
        return PropSetBool(value, item.IsEncrypted());
    case kpidCrc:
        // AE-2 leaves the CRC out; folders have none.
        if (item.IsFolder() || (item.aes && item.aes->vendorVersion != 1))
            return PropClear(value);
        return PropSetUInt32(value, item.crc);
    case kpidMethod:
        return PropSetString(value, MethodText(item));
    case kpidHostOS:
        return PropSetString(value, HostName(item.Host()));
    case kpidComment:
        // An empty comment is cleared rather than given as an empty string.
        if (item.comment.empty())
            return PropClear(value);
        return PropSetString(value, DecodeItemComment(item, codePage));
    default:
        return PropClear(value);
    }
}

}

// Item properties of 7z files.
#include "handlers/formats/7z/SevenZipItemProperties.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/codecs/aes/SevenZipAesKey.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"

namespace SevenZip {

namespace {

// Display names of known method ids. Any other id gives nullptr, which MethodText then prints in
// hex.
const wchar_t* MethodName(UInt64 method)
{
    switch (method) {
    case kMethodCopy:
        return L"Copy";
    case kMethodLzma:
        return L"LZMA";
    case kMethodLzma2:
        return L"LZMA2";
    case kMethodPpmd:
        return L"PPMD";
    case kMethodBzip2:
        return L"BZip2";
    case kMethodDeflate:
        return L"Deflate";
    case kMethodDeflate64:
        return L"Deflate64";
    case kMethodAes:
        return L"7zAES";
    case kMethodX86:
        return L"BCJ";
    case kMethodBcj2:
        return L"BCJ2";
    case kMethodPowerPc:
        return L"PPC";
    case kMethodIa64:
        return L"IA64";
    case kMethodArm:
        return L"ARM";
    case kMethodArmThumb:
        return L"ARMT";
    case kMethodSparc:
        return L"SPARC";
    case kMethodArm64:
        return L"ARM64";
    case kMethodDelta:
        return L"Delta";
    default:
        return nullptr;
    }
}

// Reads four bytes little-endian from `at`; the caller checks that at+3 is in range.
UInt32 Little32(std::vector<UInt8> const& bytes, std::size_t at)
{
    return UInt32(bytes[at]) | (UInt32(bytes[at + 1]) << 8) | (UInt32(bytes[at + 2]) << 16) | (UInt32(bytes[at + 3]) << 24);
}

}

// "dir/sub/" becomes "dir\sub"; a lone "\" and an empty name are kept as they are.
std::wstring ItemPath(std::wstring const& stored)
{
    std::wstring path = stored;
    for (auto& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    return path;
}

UInt32 ItemAttributes(CFileItem const& file)
{
    if (file.attributes) {
        UInt32 const stored = *file.attributes;
        // With the POSIX flag set and a mode in the high half, the mode is kept beside the Windows
        // bits. Otherwise only the low 16 bits are returned. Either way the flag itself is
        // cleared.
        if ((stored & kPosixAttributesFlag) && (stored >> 16) != 0)
            return (stored & 0xFFFF & ~kPosixAttributesFlag) | (stored & 0xFFFF0000u);
        return stored & 0xFFFF & ~kPosixAttributesFlag;
    }
    // Without stored attributes, the folder flag picks the default.
    return file.isFolder ? kAttributeFolder : kAttributeNormal;
}

bool IsSymbolicLink(CFileItem const& file)
{
    return file.attributes && (*file.attributes & kPosixAttributesFlag)
        && ((*file.attributes >> 16) & kPosixTypeMask) == kPosixTypeSymbolicLink;
}

std::wstring MethodText(CFolder const& folder)
{
    // From the coder that gives the folder's output towards the packed
    // streams, each coder before the coders that feed it.
    std::size_t const count = folder.coders.size();
    // Finds the coder whose output range holds `out` by stepping while the next coder's first
    // output is not past it. This relies on first outputs rising with the coder index.
    auto const coderOfOut = [&](UInt32 out) {
        std::size_t coder = 0;
        while (coder + 1 < count && folder.CoderFirstOutStream(coder + 1) <= out)
            ++coder;
        return coder;
    };
    std::vector<std::size_t> order;
    // Depth-first from the main output's coder. Each coder is recorded, then the coders bound to
    // its inputs are pushed, last input first, so the feeder of the first input is popped next.
    // The cap of `count` entries ends the walk even if bind pairs repeat a coder.
    std::vector<std::size_t> pending { coderOfOut(folder.MainOutStream()) };
    while (!pending.empty() && order.size() < count) {
        std::size_t const coder = pending.back();
        pending.pop_back();
        order.push_back(coder);
        UInt32 const first = folder.CoderFirstInStream(coder);
        for (UInt32 in = first + folder.coders[coder].inStreams; in-- > first;) {
            for (auto const& pair : folder.bindPairs) {
                if (pair.inIndex == in)
                    pending.push_back(coderOfOut(pair.outIndex));
            }
        }
    }
    std::wstring text;
    for (std::size_t coder : order) {
        UInt64 const method = folder.coders[coder].method;
        if (!text.empty())
            text += L' ';
        if (const wchar_t* name = MethodName(method)) {
            text += name;
            continue;
        }
        // Unknown ids are printed as hex bytes, most significant first, two digits each: 0x030101
        // gives "030101" and 0 gives "00".
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        std::wstring id;
        for (UInt64 rest = method; rest != 0 || id.empty(); rest >>= 8) {
            id.insert(id.begin(), kHex[rest & 15]);
            id.insert(id.begin(), kHex[(rest >> 4) & 15]);
        }
        text += id;
    }
    return text;
}

std::optional<UInt64> DictionarySize(CFolder const& folder)
{
    // The first coder that has a dictionary or model memory.
    for (auto const& coder : folder.coders) {
        auto const& p = coder.properties;
        // LZMA and PPMd keep the size as 4 little-endian bytes after a first byte, so five bytes
        // are needed.
        if ((coder.method == kMethodLzma || coder.method == kMethodPpmd) && p.size() >= 5)
            return Little32(p, 1);
        // A first byte above 40 is passed over, and the search goes on to the next coder.
        if (coder.method == kMethodLzma2 && p.size() >= 1 && p[0] <= 40) {
            // LZMA2 stores the dictionary as 2 or 3 times a power of two.
            if (p[0] == 40)
                return 0xFFFFFFFFull;
            // An even byte gives 2 and an odd byte 3, times 2^(p/2+11): 18 gives 2 MiB, 19 gives 3
            // MiB and 0 gives 4 KiB.
            return UInt64(2 | (p[0] & 1)) << (p[0] / 2 + 11);
        }
    }
    return std::nullopt;
}

// `index` must be a file of the database. A file with no folder reports no method, block or
// dictionary, a packed size of 0, and false for encrypted and solid.
HRESULT FileProperty(CDatabase const& database, std::size_t index, PROPID id, PROPVARIANT* value)
{
    CFileItem const& file = database.files[index];
    std::optional<std::size_t> const folder = database.fileFolder[index];
    auto const time = [&](std::optional<UInt64> const& ticks) {
        return ticks ? PropSetFileTime(value, UInt64ToFileTime(*ticks)) : PropClear(value);
    };
    switch (id) {
    case kpidPath:
        return PropSetString(value, ItemPath(file.name));
    case kpidIsFolder:
        return PropSetBool(value, file.isFolder);
    case kpidSize:
        return PropSetUInt64(value, file.size);
    case kpidPackedSize:
        if (!folder)
            return PropSetUInt64(value, 0);
        // Only the folder's first file reports the folder's packed size and the others report 0,
        // so a sum over all files counts each folder once.
        return PropSetUInt64(value, database.folderFirstFile[*folder] == index ? database.FolderPackedSize(*folder) : 0);
    case kpidAttributes:
        return PropSetUInt32(value, ItemAttributes(file));
    case kpidCreationTime:
        return time(file.creationTime);
    case kpidAccessTime:
        return time(file.accessTime);
    case kpidWriteTime:
        return time(file.writeTime);
    case kpidCrc:
        return file.crc ? PropSetUInt32(value, *file.crc) : PropClear(value);
    case kpidIsAnti:
        return PropSetBool(value, file.isAnti);
    case kpidEncrypted:
        return PropSetBool(value, folder && database.streams.folders[*folder].IsEncrypted());
    case kpidMethod:
        return folder ? PropSetString(value, MethodText(database.streams.folders[*folder])) : PropClear(value);
    case kpidSolid:
        // A file counts as solid when its folder holds more than one stream.
        return PropSetBool(value, folder && database.streams.subStreamCounts[*folder] > 1);
    case kpidDictionarySize: {
        auto const size = folder ? DictionarySize(database.streams.folders[*folder]) : std::nullopt;
        return size ? PropSetUInt64(value, *size) : PropClear(value);
    }
    case kpidBlock:
        return folder ? PropSetUInt64(value, *folder) : PropClear(value);
    default:
        return PropClear(value);
    }
}

}

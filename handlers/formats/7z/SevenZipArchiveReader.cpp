// Opening a 7z archive.
#include "handlers/formats/7z/SevenZipArchiveReader.h"

#include "handlers/formats/7z/SevenZipHeaderReader.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

namespace SevenZip {

namespace {

// Unpacks a packed header: the first folder of `packing`, checked against its CRC.
HRESULT UnpackHeader(ISeekReadStream* stream, CStreamsInfo const& packing, UInt64 archiveSize,
                     CDecodeSettings const& settings, std::vector<UInt8>& out)
{
    CFolderPlace const place = PlaceOfFolder(packing, 0);
    for (std::size_t k = 0; k < place.packSizes.size(); ++k) {
        // Each pack stream must lie inside the archive; the size is checked first so that
        // archiveSize minus size cannot wrap, e.g. in a 1000-byte archive a 300-byte pack stream
        // may start at offset 700 at most.
        if (place.packSizes[k] > archiveSize || place.packOffsets[k] > archiveSize - place.packSizes[k])
            return kDataErrorResult;
    }
    UInt64 const size = place.folder->UnpackSize();
    // The limit caps the buffer a damaged header could make this resize allocate.
    if (size > kMaxHeaderSize)
        return kDataErrorResult;
    std::unique_ptr<CFolderReader> reader;
    RINOK(CFolderReader::Create(stream, place, settings, reader));
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        std::size_t got = 0;
        RINOK(reader->Read(out.data() + done, out.size() - done, &got));
        // The folder ending before its declared unpack size counts as damaged data.
        if (got == 0)
            return kDataErrorResult;
        done += got;
    }
    // The CRC is checked only when the folder carries one.
    if (place.folder->crc && UpdateCrc32(0, out.data(), out.size()) != *place.folder->crc)
        return kDataErrorResult;
    return S_OK;
}

}

HRESULT ReadArchive(ISeekReadStream* stream, CDecodeSettings const& settings, CArchiveInfo& info)
{
    info = {};
    RINOK(GetStreamLength(stream, &info.archiveSize));
    UInt8 startBytes[kStartHeaderSize];
    HRESULT const read = ReadExactly(stream, startBytes, sizeof(startBytes));
    // A stream shorter than the start header is passed back as S_FALSE, not as a data error.
    if (read == S_FALSE)
        return S_FALSE;
    RINOK(read);
    CStartHeader start;
    HRESULT const parsed = ParseStartHeader(std::span<const UInt8, kStartHeaderSize>(startBytes), start);
    if (parsed != S_OK)
        return parsed;
    if (start.nextHeaderSize == 0)
        return S_OK; // an empty archive
    // The read above succeeded, so the archive holds at least the start header and this cannot
    // wrap; the checks after it compare the offset first and then the size against what remains.
    UInt64 const available = info.archiveSize - kStartHeaderSize;
    if (start.nextHeaderSize > kMaxHeaderSize || start.nextHeaderOffset > available
        || start.nextHeaderSize > available - start.nextHeaderOffset)
        return kDataErrorResult;

    std::vector<UInt8> header(static_cast<std::size_t>(start.nextHeaderSize));
    RINOK(SeekTo(stream, kStartHeaderSize + start.nextHeaderOffset));
    HRESULT const got = ReadExactly(stream, header.data(), header.size());
    // Here the header was declared to exist, so a short read is damaged data.
    if (got == S_FALSE)
        return kDataErrorResult;
    RINOK(got);
    if (UpdateCrc32(0, header.data(), header.size()) != start.nextHeaderCrc)
        return kDataErrorResult;

    // A password asked for the header is remembered by the callback's owner.
    CDecodeSettings headerSettings = settings;
    // The lambda captures info and settings by reference and is used only within this call; asking
    // for a password marks the header as encrypted.
    headerSettings.getPassword = [&](std::wstring& password) {
        info.passwordUsed = true;
        info.headerEncrypted = true;
        return settings.getPassword ? settings.getPassword(password) : kUnsupportedMethodResult;
    };
    // Each round parses one header; a packed header is unpacked and parsed again, and more than
    // kMaxEncodedHeaderLevels packed levels end as a data error.
    for (int level = 0; level <= kMaxEncodedHeaderLevels; ++level) {
        EHeaderKind kind = EHeaderKind::Plain;
        CStreamsInfo packing;
        RINOK(ParseHeader(header, kind, info.database, packing));
        if (kind == EHeaderKind::Plain)
            return info.database.Index(info.archiveSize) ? S_OK : kDataErrorResult;
        std::vector<UInt8> unpacked;
        RINOK(UnpackHeader(stream, packing, info.archiveSize, headerSettings, unpacked));
        header = std::move(unpacked);
    }
    return kDataErrorResult;
}

}

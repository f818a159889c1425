// Reading the stored form of an item of the open archive for the writer.
#include "handlers/formats/zip/ZipStoredCopy.h"

#include "handlers/formats/zip/ZipExtraField.h"
#include "platform/base/Win32Errors.h"

#include <algorithm>

using namespace Zip;

namespace {
// Copy block size.
constexpr std::size_t kChunkSize = 1u << 20;
}

HRESULT LocateStored(CZipInput& input, CZipItem const& item, CStoredRange& range)
{
    // Items already marked as overlapping are refused before anything is read.
    if (item.overlapping)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    UInt8 header[kLocalHeaderSize];
    std::size_t got = 0;
    RINOK(input.ReadAt(item.localOffset, header, sizeof(header), &got));
    // A short read means the header runs past the end of the input.
    if (got != sizeof(header) || GetUInt32(header) != kLocalHeaderSignature)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // The name and extra lengths are taken from the local header, not the central entry, because
    // the two may differ and the data follows the local ones.
    UInt16 const nameLength = GetUInt16(header + 26);
    UInt16 const extraLength = GetUInt16(header + 28);
    range.dataStart = item.localOffset + kLocalHeaderSize + nameLength + extraLength;
    if (range.dataStart + item.packSize > input.Length())
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    std::vector<UInt8> extra(extraLength);
    RINOK(input.ReadAt(item.localOffset + kLocalHeaderSize + nameLength, extra.data(), extra.size(), &got));
    // Only the extra bytes actually read are searched for the Zip64 field.
    range.localZip64 = FindExtraField(std::span<const UInt8>(extra.data(), got), kExtraZip64).has_value();
    if (!item.HasDescriptor())
        return S_OK;
    // The descriptor may or may not start with its signature, and holds 64-bit
    // sizes when the local header has a Zip64 field.
    UInt8 descriptor[24];
    RINOK(input.ReadAt(range.dataStart + item.packSize, descriptor, sizeof(descriptor), &got));
    // Example: with the signature and no local Zip64 field, the first candidate is 4 + 4 + 2·4 =
    // 16 bytes and the second 24. A candidate is accepted when its CRC matches the item's and that
    // many bytes were read.
    std::size_t const start = got >= 4 && GetUInt32(descriptor) == kDescriptorSignature ? 4 : 0;
    for (std::size_t sizeWidth : { range.localZip64 ? 8u : 4u, range.localZip64 ? 4u : 8u }) {
        std::size_t const size = start + 4 + 2 * sizeWidth;
        if (got >= size && GetUInt32(descriptor + start) == item.crc) {
            range.descriptorSize = size;
            return S_OK;
        }
    }
    // When no candidate matches, descriptorSize keeps its value and the bytes after the data are
    // not treated as a descriptor.
    return S_OK;
}

HRESULT CopyStoredBytes(CZipInput& input, CZipOutput& output, UInt64 position, UInt64 size,
                        std::function<HRESULT(UInt64)> const& progress)
{
    // At most one chunk, smaller for small items. With size 0 the buffer is empty and the loop
    // never runs.
    CZipBuffer buffer(static_cast<std::size_t>(std::min<UInt64>(size, kChunkSize)));
    while (size > 0) {
        std::size_t const count = static_cast<std::size_t>(std::min<UInt64>(size, buffer.size()));
        std::size_t got = 0;
        RINOK(input.ReadAt(position, buffer.data(), count, &got));
        // A short read means the archive ends before the item's data does.
        if (got != count)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        RINOK(output.Write(buffer.data(), count));
        position += count;
        size -= count;
        // Progress is reported per block, so a failing callback stops the copy after the current
        // block.
        RINOK(progress(count));
    }
    return S_OK;
}

CZipWriteEntry EntryFromItem(CZipItem const& item)
{
    CZipWriteEntry entry;
    entry.versionMadeBy = item.versionMadeBy;
    entry.versionNeeded = item.versionNeeded;
    entry.flags = item.flags;
    entry.method = item.method;
    entry.dosTime = item.dosTime;
    entry.crc = item.crc;
    entry.packSize = item.packSize;
    entry.unpackSize = item.unpackSize;
    entry.internalAttributes = item.internalAttributes;
    entry.externalAttributes = item.externalAttributes;
    entry.name = item.name;
    // The old Zip64 field is left out. It described the item as placed in the old archive, and the
    // entry's own size fields and the offset set later carry those values.
    entry.centralExtra = WithoutFields(item.extra, { kExtraZip64 });
    entry.comment = item.comment;
    return entry;
}

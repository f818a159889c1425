// Header records of the zip writer.
#include "handlers/formats/zip/ZipEntryRecords.h"

#include "handlers/formats/zip/ZipExtraField.h"

#include <algorithm>

namespace Zip {

namespace {

// A value at or above the marker is replaced by the marker, since a field holding the marker sends
// readers to the Zip64 field. The flag is only ever set, so one flag can collect several fields.
UInt32 Clamp32(UInt64 value, bool& zip64)
{
    if (value >= kZip64Marker32) {
        zip64 = true;
        return kZip64Marker32;
    }
    return static_cast<UInt32>(value);
}

void FixedLocalFields(CRecordBuilder& out, CZipWriteEntry const& entry, UInt16 versionNeeded, UInt16 flags)
{
    out.U32(kLocalHeaderSignature);
    out.U16(versionNeeded);
    out.U16(flags);
    out.U16(entry.method);
    // The low half of dosTime is written first, then the high half.
    out.U16(static_cast<UInt16>(entry.dosTime));
    out.U16(static_cast<UInt16>(entry.dosTime >> 16));
}

}

std::vector<UInt8> BuildLocalHeader(CZipWriteEntry const& entry, LocalSizes sizes)
{
    std::vector<UInt8> header;
    CRecordBuilder out(header);
    std::vector<UInt8> extra;
    UInt16 versionNeeded = entry.versionNeeded;
    UInt16 flags = entry.flags;
    UInt32 crc = entry.crc;
    UInt32 pack = 0;
    UInt32 unpack = 0;
    switch (sizes) {
    case LocalSizes::Exact: {
        bool zip64 = false;
        pack = Clamp32(entry.packSize, zip64);
        unpack = Clamp32(entry.unpackSize, zip64);
        // If either size overflows, both fields hold the marker and the Zip64 field carries both
        // real sizes.
        if (zip64) {
            // The local Zip64 field holds both sizes whenever it is present.
            pack = unpack = kZip64Marker32;
            AppendZip64(extra, entry.unpackSize, entry.packSize, std::nullopt);
        }
        break;
    }
    case LocalSizes::Zip64:
        // Zip64 forces the Zip64 field and marker sizes even when the sizes fit in 32 bits.
        pack = unpack = kZip64Marker32;
        AppendZip64(extra, entry.unpackSize, entry.packSize, std::nullopt);
        break;
    case LocalSizes::Descriptor:
        flags |= kFlagDescriptor;
        // With a descriptor, the CRC and sizes in the local header stay zero; the real values
        // follow the data in the record from BuildDescriptor.
        crc = 0;
        break;
    case LocalSizes::Zip64Descriptor:
        flags |= kFlagDescriptor;
        crc = 0;
        // The Zip64 field is reserved with zero sizes; LocalZip64ValuesOffset locates its values
        // within the header.
        AppendZip64(extra, 0, 0, std::nullopt);
        break;
    }
    // versionNeeded is raised only for the Zip64 field built here, and this happens before the
    // caller's localExtra is appended, so that field always comes first in the extra data.
    if (!extra.empty())
        versionNeeded = std::max(versionNeeded, kVersionZip64);
    extra.insert(extra.end(), entry.localExtra.begin(), entry.localExtra.end());
    FixedLocalFields(out, entry, versionNeeded, flags);
    out.U32(crc);
    out.U32(pack);
    out.U32(unpack);
    // The name and extra lengths are truncated to 16 bits.
    out.U16(static_cast<UInt16>(entry.name.size()));
    out.U16(static_cast<UInt16>(extra.size()));
    out.Bytes(entry.name);
    out.Bytes(extra);
    return header;
}

std::size_t LocalZip64ValuesOffset(CZipWriteEntry const& entry)
{
    // The fixed header is followed by the name, then the Zip64 field, whose 4 bytes of ID and size
    // precede its values; for a 10-byte name this gives kLocalHeaderSize + 14.
    return kLocalHeaderSize + entry.name.size() + 4;
}

std::vector<UInt8> BuildDescriptor(CZipWriteEntry const& entry, bool zip64)
{
    std::vector<UInt8> record;
    CRecordBuilder out(record);
    out.U32(kDescriptorSignature);
    out.U32(entry.crc);
    // A Zip64 descriptor holds 8-byte sizes; the plain form truncates them to 32 bits.
    if (zip64) {
        out.U64(entry.packSize);
        out.U64(entry.unpackSize);
    } else {
        out.U32(static_cast<UInt32>(entry.packSize));
        out.U32(static_cast<UInt32>(entry.unpackSize));
    }
    return record;
}

std::vector<UInt8> BuildCentralHeader(CZipWriteEntry const& entry)
{
    bool unpackZip64 = false;
    bool packZip64 = false;
    bool offsetZip64 = false;
    UInt32 const unpack = Clamp32(entry.unpackSize, unpackZip64);
    UInt32 const pack = Clamp32(entry.packSize, packZip64);
    UInt32 const offset = Clamp32(entry.localOffset, offsetZip64);
    std::vector<UInt8> extra;
    // Only the fields that overflowed go into the central Zip64 field, in the order unpack, pack,
    // offset; versionNeeded is raised only when that field produced bytes.
    AppendZip64(extra, unpackZip64 ? std::optional(entry.unpackSize) : std::nullopt,
                packZip64 ? std::optional(entry.packSize) : std::nullopt,
                offsetZip64 ? std::optional(entry.localOffset) : std::nullopt);
    UInt16 const versionNeeded = extra.empty() ? entry.versionNeeded : std::max(entry.versionNeeded, kVersionZip64);
    extra.insert(extra.end(), entry.centralExtra.begin(), entry.centralExtra.end());

    std::vector<UInt8> header;
    CRecordBuilder out(header);
    out.U32(kCentralHeaderSignature);
    out.U16(entry.versionMadeBy);
    out.U16(versionNeeded);
    out.U16(entry.flags);
    out.U16(entry.method);
    out.U16(static_cast<UInt16>(entry.dosTime));
    out.U16(static_cast<UInt16>(entry.dosTime >> 16));
    out.U32(entry.crc);
    out.U32(pack);
    out.U32(unpack);
    out.U16(static_cast<UInt16>(entry.name.size()));
    out.U16(static_cast<UInt16>(extra.size()));
    out.U16(static_cast<UInt16>(entry.comment.size()));
    out.U16(0); // disk number
    out.U16(entry.internalAttributes);
    out.U32(entry.externalAttributes);
    out.U32(offset);
    out.Bytes(entry.name);
    out.Bytes(extra);
    out.Bytes(entry.comment);
    return header;
}

std::vector<UInt8> BuildEndRecords(UInt64 entries, UInt64 centralOffset, UInt64 centralSize, std::string const& comment)
{
    std::vector<UInt8> records;
    CRecordBuilder out(records);
    // The Zip64 end records are written whenever the count or either 32-bit value reaches its
    // marker.
    bool const zip64 = entries >= kZip64Marker16 || centralOffset >= kZip64Marker32 || centralSize >= kZip64Marker32;
    if (zip64) {
        // The Zip64 end record starts right after the central directory, and the locator points
        // there.
        UInt64 const zip64End = centralOffset + centralSize;
        out.U32(kZip64EndSignature);
        // The stored size leaves out the first 12 bytes, which are the signature and the size
        // field itself.
        out.U64(kZip64EndSize - 12);
        out.U16(kVersionMadeBy);
        out.U16(kVersionZip64);
        out.U32(0);
        out.U32(0);
        out.U64(entries);
        out.U64(entries);
        out.U64(centralSize);
        out.U64(centralOffset);
        out.U32(kZip64LocatorSignature);
        out.U32(0);
        out.U64(zip64End);
        // The total number of disks is 1, because every record here names disk 0.
        out.U32(1);
    }
    // The classic record clamps each value to its marker. For example, 70000 entries writes the
    // 16-bit marker as the count, and readers then take the value from the Zip64 record.
    UInt16 const count = static_cast<UInt16>(std::min<UInt64>(entries, kZip64Marker16));
    out.U32(kEndSignature);
    out.U16(0);
    out.U16(0);
    out.U16(count);
    out.U16(count);
    out.U32(static_cast<UInt32>(std::min<UInt64>(centralSize, kZip64Marker32)));
    out.U32(static_cast<UInt32>(std::min<UInt64>(centralOffset, kZip64Marker32)));
    // The length and the bytes use the same kMaxComment cut, so the length field always matches
    // the bytes written.
    out.U16(static_cast<UInt16>(std::min<std::size_t>(comment.size(), kMaxComment)));
    out.Bytes(comment.data(), std::min<std::size_t>(comment.size(), kMaxComment));
    return records;
}

}

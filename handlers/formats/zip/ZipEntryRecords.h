// CZipWriteEntry: an item as the writer puts it into the new archive, and the
// records made from it: the local header, the data descriptor, the central
// directory header and the end records. Zip64 fields appear exactly where a
// value does not fit its 32-bit (or 16-bit) field.
#pragma once

#include "handlers/formats/zip/ZipFormat.h"

#include <string>
#include <vector>

struct CZipWriteEntry {
    UInt16 versionMadeBy { 0 };
    UInt16 versionNeeded { Zip::kVersionDefault };
    UInt16 flags { 0 };
    UInt16 method { 0 };
    UInt32 dosTime { 0 };
    UInt32 crc { 0 };
    UInt64 packSize { 0 };
    UInt64 unpackSize { 0 };
    UInt64 localOffset { 0 };
    UInt16 internalAttributes { 0 };
    UInt32 externalAttributes { 0 };
    std::string name;
    std::vector<UInt8> localExtra;   // without Zip64, which the records add
    std::vector<UInt8> centralExtra; // without Zip64
    std::string comment;
};

namespace Zip {

enum class LocalSizes {
    Exact,       // CRC and sizes in the header, Zip64 only when they need it
    Zip64,       // sizes in a Zip64 field (0xFFFFFFFF in the header), filled in later
    Descriptor,  // CRC and sizes follow the data; the header holds zeros
    Zip64Descriptor,
};

std::vector<UInt8> BuildLocalHeader(CZipWriteEntry const& entry, LocalSizes sizes);
// Where the CRC field sits inside a local header (for patching).
constexpr std::size_t kLocalCrcOffset = 14;
// Where the Zip64 field's values sit inside a LocalSizes::Zip64 header.
std::size_t LocalZip64ValuesOffset(CZipWriteEntry const& entry);
std::vector<UInt8> BuildDescriptor(CZipWriteEntry const& entry, bool zip64);
std::vector<UInt8> BuildCentralHeader(CZipWriteEntry const& entry);
std::vector<UInt8> BuildEndRecords(UInt64 entries, UInt64 centralOffset, UInt64 centralSize, std::string const& comment);

}

// Reading and writing the extra fields a zip item carries: Zip64 sizes (0x0001),
// NTFS times (0x000A), Info-ZIP extended timestamps (0x5455), the Info-ZIP
// Unicode path (0x7075) and the WinZip AES record (0x9901). Readers tolerate
// damaged fields: a field that runs past the end stops the walk.
#pragma once

#include "handlers/formats/zip/ZipItem.h"
#include "platform/base/FileTime.h"

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace Zip {

// Calls `visit` for every well-formed (id, data) pair in order.
void ForEachExtraField(std::span<const UInt8> extra, std::function<void(UInt16 id, std::span<const UInt8> data)> const& visit);
std::optional<std::span<const UInt8>> FindExtraField(std::span<const UInt8> extra, UInt16 id);

// Replaces the 0xFFFFFFFF fields of `item` from a Zip64 field, in the order the
// application note fixes: uncompressed size, compressed size, local header offset.
// False when the field is missing or too short for what the header defers to it.
bool ApplyZip64(std::span<const UInt8> extra, UInt32 rawUnpack, UInt32 rawPack, UInt32 rawOffset, CZipItem& item);

std::optional<CZipAesInfo> ReadAesField(std::span<const UInt8> extra);

// Creation, access and write time (indices 0, 1, 2); a zero time counts as absent.
using CItemTimes = std::array<std::optional<FILETIME>, 3>;
CItemTimes ReadNtfsTimes(std::span<const UInt8> extra);
// The extended timestamp as found in a central header (write time only) or a
// local header (write, access, creation as flagged).
CItemTimes ReadUnixTimes(std::span<const UInt8> extra);
// The UTF-8 name of a Unicode path field whose CRC matches the header name.
std::optional<std::string> ReadUnicodePath(std::span<const UInt8> extra, std::string const& headerName);

// Removes every field with one of these ids (they are about to be written anew).
std::vector<UInt8> WithoutFields(std::span<const UInt8> extra, std::initializer_list<UInt16> ids);

void AppendZip64(std::vector<UInt8>& out, std::optional<UInt64> unpack, std::optional<UInt64> pack, std::optional<UInt64> offset);
void AppendNtfsTimes(std::vector<UInt8>& out, CItemTimes const& times);
// Write time only: the central directory form, which the local header may use too.
void AppendUnixWriteTime(std::vector<UInt8>& out, FILETIME writeTime);
void AppendAes(std::vector<UInt8>& out, CZipAesInfo const& aes);

}

// Writing 7z header records: the plain header of a database, the packed
// header that describes where the real one went, and the start header.
#pragma once

#include "handlers/formats/7z/SevenZipDatabase.h"

#include <array>
#include <vector>

namespace SevenZip {

// The Header record of a database (its streams and files; derived indexes unused).
std::vector<UInt8> WriteHeader(CDatabase const& database);
// An EncodedHeader record: the streams info of the folder that holds the packed header.
std::vector<UInt8> WriteEncodedHeader(CStreamsInfo const& packing);
// The signature header for a next header at `offset` (after the start header).
std::array<UInt8, kStartHeaderSize> WriteStartHeader(UInt64 offset, std::vector<UInt8> const& nextHeader);

}

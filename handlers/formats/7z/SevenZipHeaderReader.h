// Parsing a 7z header held in memory into a CDatabase. Every count and size
// the header states is checked against the bytes left before anything is
// sized after it; a header that does not parse is a data error.
#pragma once

#include "handlers/formats/7z/SevenZipDatabase.h"
#include "platform/base/HResult.h"

#include <span>

namespace SevenZip {

// What the start header says about the next header.
struct CStartHeader {
    UInt64 nextHeaderOffset { 0 }; // from the end of the start header
    UInt64 nextHeaderSize { 0 };
    UInt32 nextHeaderCrc { 0 };
};

// S_OK, S_FALSE when the bytes are not a 7z signature header, or the data
// error when its CRC or version is wrong.
HRESULT ParseStartHeader(std::span<const UInt8, kStartHeaderSize> bytes, CStartHeader& start);

enum class EHeaderKind {
    Plain,   // a Header record: `database` is filled
    Encoded, // an EncodedHeader record: `packedHeader` says how to unpack the real one
};

// Parses the next header's bytes. S_OK or kDataErrorResult.
HRESULT ParseHeader(std::span<const UInt8> bytes, EHeaderKind& kind, CDatabase& database, CStreamsInfo& packedHeader);

}

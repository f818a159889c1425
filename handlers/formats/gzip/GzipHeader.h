// The member header of the gzip file format (RFC 1952, section 2.3): magic,
// method, flags, modification time, and the optional extra field, file name,
// comment and header CRC.
#pragma once

#include "handlers/kit/BufferedInput.h"

#include <optional>
#include <string>
#include <vector>

// The extra-field subfield (RFC 1952, section 2.3.1.1) in which our writer
// states the size of each member's deflate data, so that a reader can find
// the next member without decoding and decode members in parallel: the two
// ID bytes, then LEN 4 and the size as 4 little-endian bytes.
inline constexpr UInt8 kGzipMemberSizeId1 = 'K';
inline constexpr UInt8 kGzipMemberSizeId2 = 'L';
inline constexpr UInt16 kGzipMemberSizeLength = 4;

struct CGzipMemberHeader {
    UInt32 modificationTime { 0 }; // Unix seconds; 0 when none is stored
    std::optional<UInt32> packedSize; // from our member-size subfield
    bool hasName { false };
    std::string name; // the stored bytes, ISO 8859-1 by the format, often UTF-8 in practice
};

// Reads one member header. S_FALSE when the bytes are not a gzip header this
// reader accepts (wrong magic or method, reserved flags, truncated header).
HRESULT ReadGzipMemberHeader(CBufferedInput& input, CGzipMemberHeader& header);

// The extra field (XLEN and subfields) that states a member's packed size.
std::vector<UInt8> GzipMemberSizeField(UInt32 packedSize);

// The stored name as text: UTF-8 when the bytes are valid UTF-8, else ISO 8859-1.
std::wstring DecodeGzipName(std::string const& bytes);
// The name to store for a path: its last part in ISO 8859-1, or nothing when a
// character falls outside that set.
std::string EncodeGzipName(std::wstring const& path);

// Building the header blocks of one member: a ustar header, preceded by a pax
// extended header ('x') when a value does not fit ustar: a name that is not
// ASCII or too long to split into prefix and name, a long or non-ASCII link
// target, a size of 8 GiB or more, a time outside the octal field, ids or user
// names that do not fit.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct CTarEntry {
    std::string name;     // UTF-8, '/' separators; folders end with '/'
    std::string linkName; // UTF-8
    char type { '0' };
    UInt32 mode { 0644 };
    Int64 uid { 0 };
    Int64 gid { 0 };
    std::string user;
    std::string group;
    UInt64 size { 0 };
    Int64 writeTime { 0 }; // Unix seconds
};

// The blocks to write before the member's data; the last 512 bytes are the
// ustar header.
std::vector<UInt8> BuildTarHeaders(CTarEntry const& entry);
// Rewrites the size of a built ustar header (octal, or base 256 past 8 GiB) and
// its checksum; used when the size is known only after the data was written.
void PatchTarHeaderSize(UInt8* header, UInt64 size);

// One member of a tar archive as the reader found it: its names and metadata
// after the extended headers that precede it (pax records, GNU long names) are
// applied, and where its header blocks and data lie in the archive.
#pragma once

#include "handlers/kit/UnixTime.h"

#include <optional>
#include <string>
#include <vector>

// A stretch of real data in a sparse file; everything between stretches is zeros.
struct CTarSparseEntry {
    UInt64 offset { 0 };
    UInt64 size { 0 };
};

struct CTarItem {
    std::string name;     // stored bytes, UTF-8 for pax names
    std::string linkName; // target of a link
    char type { '0' };
    UInt32 mode { 0 };    // permission bits of the header
    Int64 uid { 0 };
    Int64 gid { 0 };
    std::string user;
    std::string group;
    UInt64 size { 0 };        // size of the file's content (the real size of a sparse file)
    UInt64 packedSize { 0 };  // bytes of data stored after the header
    UInt64 headerOffset { 0 }; // first block of the member, extended headers included
    UInt64 dataOffset { 0 };
    std::optional<CUnixTime> writeTime;
    std::optional<CUnixTime> accessTime;
    std::optional<CUnixTime> changeTime;
    bool isSparse { false };
    std::vector<CTarSparseEntry> sparseMap;
    // For a hard link whose target is an earlier regular member: that member's index.
    std::optional<UInt32> linkTarget;

    bool IsFolder() const;
    bool IsLink() const { return type == '1' || type == '2'; }
    // Regular data follows the header (not a folder, link or device).
    bool HasFileData() const;
    // The end of the member: data padded to whole blocks.
    UInt64 EndOffset() const;
};

// One entry of a disc image, cpio or ar archive as libarchive reported it, with
// what the handler worked out: where its data comes from and what it lists.
#pragma once

#include "handlers/kit/UnixTime.h"

#include <optional>
#include <string>

enum class ImageItemKind { File, Folder, SymbolicLink, HardLink, Device };

struct CImageItem {
    UInt32 ordinal { 0 };  // position in libarchive's sequence of entries
    std::string name;      // stored bytes, UTF-8
    std::string linkName;  // target of a link
    ImageItemKind kind { ImageItemKind::File };
    UInt32 mode { 0 };     // POSIX type and permission bits
    UInt64 storedSize { 0 }; // data stored with this entry
    std::optional<CUnixTime> writeTime;
    std::optional<CUnixTime> accessTime;
    std::string user;
    std::string group;
    // The entry whose stored data this one extracts as: itself, or for a hard
    // link the member of its group that holds the data. None for an entry that
    // extracts as no stored data (folders, symbolic links, devices, a hard link
    // whose group holds no data).
    std::optional<UInt32> dataSource;

    bool IsFolder() const { return kind == ImageItemKind::Folder; }
    bool IsLink() const { return kind == ImageItemKind::SymbolicLink || kind == ImageItemKind::HardLink; }
};

// The item properties every POSIX-style archive (tar, cpio, ar, disc images)
// answers alike: the stored name as path, sizes, mode, times, owner names, and
// a link's target as its comment.
#pragma once

#include "handlers/kit/UnixTime.h"
#include "platform/base/PropVariant.h"

#include <optional>
#include <string_view>

struct CPosixItemFacts {
    std::string_view name; // stored bytes, UTF-8, '/' separators
    bool isFolder { false };
    UInt64 size { 0 };
    UInt64 packedSize { 0 };
    UInt32 mode { 0 };     // POSIX type and permission bits
    std::optional<CUnixTime> writeTime;
    std::optional<CUnixTime> accessTime;
    std::string_view user;
    std::string_view group;
    std::optional<std::string_view> linkName; // for a link: where it points
};

// Answers `id` from the facts; properties they do not cover are empty.
HRESULT PosixItemProperty(CPosixItemFacts const& item, PROPID id, PROPVARIANT* value);

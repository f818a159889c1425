// Item attributes as the program carries them: the Windows attribute bits (0x10
// folder, 0x1 read-only, 0x80 normal) in the low half and the POSIX st_mode (type
// and permission bits) in the high 16 bits, so that permissions survive a trip
// through an archive.
#pragma once

#include "platform/base/Types.h"

constexpr UInt32 kAttributeReadOnly = 0x1;
constexpr UInt32 kAttributeFolder = 0x10;
constexpr UInt32 kAttributeNormal = 0x80;

constexpr UInt32 kPosixTypeMask = 0170000;
constexpr UInt32 kPosixTypeFolder = 0040000;
constexpr UInt32 kPosixTypeFile = 0100000;
constexpr UInt32 kPosixTypeSymbolicLink = 0120000;
constexpr UInt32 kPosixOwnerWrite = 0200;

// Attributes for an item with this mode; the folder flag decides when the mode
// carries no type.
constexpr UInt32 AttributesFromPosixMode(UInt32 mode, bool isFolder)
{
    mode &= 0xFFFF;
    UInt32 const type = mode & kPosixTypeMask;
    if (type == kPosixTypeFolder)
        isFolder = true;
    UInt32 attributes = isFolder ? kAttributeFolder : 0;
    if (!(mode & kPosixOwnerWrite))
        attributes |= kAttributeReadOnly;
    if (attributes == 0)
        attributes = kAttributeNormal;
    return attributes | (mode << 16);
}

// The POSIX mode for stored attributes: the high half when it is there, else one
// made from the Windows bits (0755 folders, 0644 files, no write bits when read-only).
constexpr UInt32 PosixModeFromAttributes(UInt32 attributes, bool isFolder)
{
    if (attributes >> 16)
        return attributes >> 16;
    if (attributes & kAttributeFolder)
        isFolder = true;
    UInt32 mode = isFolder ? (kPosixTypeFolder | 0755) : (kPosixTypeFile | 0644);
    if (attributes & kAttributeReadOnly)
        mode &= ~UInt32(0222);
    return mode;
}

// File attributes and times from the host's file status.
//
// Attributes: 0x10 directory; 0x1 read-only when the owner may not write; 0x2
// hidden for names beginning with '.'; 0x400 for a symbolic link (reported
// with its target's other attributes, or alone when the target is missing);
// 0x80 normal when none of these applies. The low 16 bits of the POSIX mode
// (file type and permission bits) ride along in the high 16 bits, so that
// permissions survive an archive round trip.
#pragma once

#include "platform/base/FileTime.h"

#include <sys/stat.h>

#include <string_view>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The POSIX mode carried in the high 16 bits (0 when there is none).
constexpr DWORD kPosixModeShift = 16;
constexpr mode_t PosixModeOfAttributes(DWORD attributes) { return static_cast<mode_t>(attributes >> kPosixModeShift); }

// Everything the file layer reports about one entry.
struct CFileStatus {
    DWORD attributes { 0 };
    FILETIME creationTime {};
    FILETIME lastAccessTime {};
    FILETIME lastWriteTime {};
    UInt64 size { 0 };
    UInt64 fileIndex { 0 }; // the inode
    UInt64 volume { 0 };    // the device
    UInt32 linkCount { 0 };
};

// Status of `hostPath`, following a symbolic link (0x400 is added for it); the
// name decides the hidden bit. False with the last error set on failure.
bool QueryFileStatus(const char* hostPath, std::string_view name, CFileStatus& status);
// The same from a status the caller already has (`isLink`: the entry is a link).
CFileStatus FileStatusFromStat(struct stat const& info, std::string_view name, bool isLink);
bool QueryFileStatusOfDescriptor(int fd, CFileStatus& status);

DWORD AttributesFromMode(mode_t mode, std::string_view name);
// The permission bits that setting `attributes` gives an entry whose bits are
// `mode`: the POSIX bits they carry, if any; read-only takes every write bit
// away from a file, and without it the owner may write.
mode_t ModeWithAttributes(mode_t mode, DWORD attributes, bool isFolder);
FILETIME FileTimeFromTimespec(timespec const& time);

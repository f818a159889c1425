// File mappings: named shared memory that processes open by name (the names
// are POSIX shared memory objects, see SharedSegment.h), unnamed memory, and
// views of files.
//
// A view keeps its memory alive after the mapping handle is closed, as on the
// platform; the last of handle and views to go releases it.
#pragma once

#include "platform/system/Synchronization.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// `file` INVALID_HANDLE_VALUE: memory of the given size (not 0), named or not;
// an existing named mapping is opened with its own size and
// ERROR_ALREADY_EXISTS is left as the last error. Otherwise a file handle: the
// file's contents (a size of 0 means the file's size; a larger size grows a
// file opened for writing). Null on failure.
HANDLE CreateFileMapping(HANDLE file, SECURITY_ATTRIBUTES* attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no mapping has that name.
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// A view from `offset` for `bytes` (0: to the end). Null with
// ERROR_ACCESS_DENIED for write access to a read-only mapping or a view past
// its end.
void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
BOOL UnmapViewOfFile(void const* view);

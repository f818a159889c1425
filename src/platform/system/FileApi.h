// File handles: create and open with the platform's dispositions and share
// modes, read, write, seek, size, end of file, times, flush.
//
// Share modes are enforced between the handles of this process (the host has
// no mandatory sharing across processes): an open that the share modes of an
// existing handle forbid fails with ERROR_SHARING_VIOLATION, and so do
// DeleteFile, MoveFile and RemoveDirectory of a file held open without
// FILE_SHARE_DELETE. Opening a file whose read-only attribute is set for
// writing fails with ERROR_ACCESS_DENIED, as on the platform, also for the
// superuser.
#pragma once

#include "platform/system/FileAttributes.h"
#include "platform/system/Synchronization.h"
#include "platform/system/TimeApi.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_ALL = 0x10000000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
// Needed to open a folder (for its times).
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

// INVALID_HANDLE_VALUE on failure. After success the last error is
// ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0.
// Failures: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a missing folder on the
// way), ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED (a folder, or a
// read-only file opened for writing), ERROR_SHARING_VIOLATION.
// FILE_ATTRIBUTE_READONLY in `flagsAndAttributes` makes a new file read-only.
HANDLE CreateFile(LPCWSTR fileName, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads until `size` bytes or the end of the file; 0 bytes at the end is success.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, void* overlapped);
// Writes all bytes or fails (ERROR_DISK_FULL when the disk is full; `bytesWritten`
// tells how many made it).
BOOL WriteFile(HANDLE file, void const* buffer, DWORD size, DWORD* bytesWritten, void* overlapped);
// Moves to `distance` (with `distanceHigh` as the upper 32 bits when given)
// from FILE_BEGIN, FILE_CURRENT or FILE_END; returns the low 32 bits of the new
// position, or INVALID_SET_FILE_POINTER with the last error set (0 on success,
// since the low half may equal that value). A position before the start gives
// ERROR_NEGATIVE_SEEK; another method ERROR_INVALID_PARAMETER.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Null or zero times are left unchanged. The host keeps no settable creation
// time: a creation time is accepted and not stored.
BOOL SetFileTime(HANDLE file, FILETIME const* creation, FILETIME const* lastAccess, FILETIME const* lastWrite);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);

// The host descriptor behind a file handle, for the platform's own mapping
// code; -1 with ERROR_INVALID_HANDLE for anything else.
int GetHostFileDescriptor(HANDLE file);

// True when a handle of this process holds the file without FILE_SHARE_DELETE
// (the check behind DeleteFile, MoveFile and RemoveDirectory).
bool IsFileHeldWithoutDeleteSharing(UInt64 volume, UInt64 fileIndex);

// Creating in an open folder without ever going through a link, for writing
// a tree of many files (this platform's own additions to the set above).
// A folder named `name` inside the folder `parent`, created first when `create`
// is set and it is missing; opened only when it is a folder and not a link:
// ERROR_CANT_RESOLVE_FILENAME for a link, ERROR_ALREADY_EXISTS when something
// else has the name, ERROR_INVALID_NAME unless `name` is one plain name.
HANDLE OpenFolderBelow(HANDLE parent, LPCWSTR name, BOOL create);
// A new file for writing inside the folder `parent`, as CREATE_NEW does:
// ERROR_FILE_EXISTS when the name is taken, by a link too (which is never
// followed). Held outside the share table: no other handle can hold a file
// that did not exist.
HANDLE CreateFileBelow(HANDLE parent, LPCWSTR name);
// SetFileAttributes through an open handle: the same rules for the mode bits,
// without looking the file up by name again.
BOOL SetFileAttributesOfHandle(HANDLE file, DWORD attributes);

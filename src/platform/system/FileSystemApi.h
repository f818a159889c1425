// Operations on files and folders by path: attributes, delete, move, copy with
// progress, folders, free space.
#pragma once

#include "platform/system/FileApi.h"

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// INVALID_FILE_ATTRIBUTES with the last error set when the entry is missing.
DWORD GetFileAttributes(LPCWSTR fileName);
BOOL GetFileAttributesEx(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, void* information);
// FILE_ATTRIBUTE_READONLY clears the write permissions of a file; without it
// the owner may write again (also for a folder, so that clearing a folder's
// attributes makes it removable). A folder ignores the read-only bit, as on the
// platform. POSIX permission bits in the high 16 bits, when present, are
// applied first. Hidden, system and archive bits have no host form.
BOOL SetFileAttributes(LPCWSTR fileName, DWORD attributes);

// Fails with ERROR_ACCESS_DENIED for a read-only file or a folder, and with
// ERROR_SHARING_VIOLATION while a handle holds the file without delete sharing.
// A symbolic link is removed itself, never its target.
BOOL DeleteFile(LPCWSTR fileName);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// MoveFile = MoveFileEx with MOVEFILE_COPY_ALLOWED: an existing target fails
// with ERROR_ALREADY_EXISTS; a file moves across file systems by copy and
// delete; a folder cannot (ERROR_NOT_SAME_DEVICE).
BOOL MoveFile(LPCWSTR existingName, LPCWSTR newName);
BOOL MoveFileEx(LPCWSTR existingName, LPCWSTR newName, DWORD flags);

// Progress of CopyFileEx.
constexpr DWORD PROGRESS_CONTINUE = 0;
constexpr DWORD PROGRESS_CANCEL = 1;
constexpr DWORD PROGRESS_STOP = 2;
constexpr DWORD PROGRESS_QUIET = 3;
constexpr DWORD CALLBACK_CHUNK_FINISHED = 0;
constexpr DWORD CALLBACK_STREAM_SWITCH = 1;
constexpr DWORD COPY_FILE_FAIL_IF_EXISTS = 0x1;

using LPPROGRESS_ROUTINE = DWORD (*)(LARGE_INTEGER totalFileSize, LARGE_INTEGER totalBytesTransferred,
                                     LARGE_INTEGER streamSize, LARGE_INTEGER streamBytesTransferred,
                                     DWORD streamNumber, DWORD callbackReason, HANDLE sourceFile,
                                     HANDLE destinationFile, void* data);

// Copies contents, permission bits and the last write time. The routine is
// called once before the first byte (CALLBACK_STREAM_SWITCH) and after each
// chunk; PROGRESS_CANCEL or PROGRESS_STOP (or *cancel set) ends the copy with
// ERROR_REQUEST_ABORTED and removes the partial copy, PROGRESS_QUIET stops the
// calls. An existing read-only target is not replaced (ERROR_ACCESS_DENIED);
// copying a file onto itself fails with ERROR_SHARING_VIOLATION.
BOOL CopyFileEx(LPCWSTR existingName, LPCWSTR newName, LPPROGRESS_ROUTINE progress, void* data, BOOL* cancel,
                DWORD flags);
BOOL CopyFile(LPCWSTR existingName, LPCWSTR newName, BOOL failIfExists);

// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its folder is missing.
BOOL CreateDirectory(LPCWSTR pathName, SECURITY_ATTRIBUTES* attributes);
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file. A symbolic link to a folder
// is removed itself.
BOOL RemoveDirectory(LPCWSTR pathName);

BOOL GetDiskFreeSpaceEx(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);

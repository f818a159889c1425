// Listing folders: FindFirstFile/FindNextFile/FindClose with '*' and '?'
// patterns.
//
// A pattern is a folder path and a last name. Without wildcards the name is
// looked up as it is (one entry at most, exact case). With wildcards every
// entry of the folder whose name matches is listed, letters compared without
// regard to case; "*.*" matches every name. The entries "." and ".." are never
// listed. Symbolic links are listed with their target's attributes plus
// FILE_ATTRIBUTE_REPARSE_POINT: callers that walk folder trees must not
// descend into such entries (that is how link loops and deletions through a
// link into foreign folders are avoided).
#pragma once

#include "platform/system/FileAttributes.h"

// The platform's layout: dwOID is the object identifier (here the low 32
// bits of the inode number).
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches (also in
// an empty folder) and ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFile(LPCWSTR pattern, WIN32_FIND_DATA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// Matches a name against a pattern of '*' and '?' without regard to case.
bool MatchFileNamePattern(std::wstring_view pattern, std::wstring_view name);

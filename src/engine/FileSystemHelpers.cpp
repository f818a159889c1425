// File-system helpers over the platform's path operations.
#include "engine/FileSystemHelpers.h"

#include "engine/FileFind.h"
#include "engine/Wildcard.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TempFiles.h"

#include <vector>

namespace {

bool IsExistingFolder(CWideString const& path)
{
    DWORD const attributes = GetFileAttributes(path.Ptr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates one folder; an existing folder counts as created.
bool CreateOneFolder(CWideString const& path)
{
    if (CreateDirectory(path.Ptr(), nullptr))
        return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (IsExistingFolder(path))
        return true;
    // The attribute query in IsExistingFolder may change the last error, so ERROR_ALREADY_EXISTS
    // is set again for the caller: a file of that name stands where the folder should be.
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

bool RemoveFolderContents(CWideString const& folder)
{
    // The enumerator never returns "." or "..", so every entry it lists is a real child to remove.
    CFolderEnumerator enumerator(folder + L"\\*");
    CFileFindInfo info;
    while (enumerator.Next(info)) {
        CWideString const child = folder + L'\\' + info.m_name;
        bool removed = false;
        // The link test comes first because a link to a folder also carries the folder bit;
        // testing IsFolder first would recurse into the target and empty it.
        if (info.IsLink())
            removed = DeleteFile(child.Ptr()) != FALSE; // the link only, never what it points to
        else if (info.IsFolder())
            removed = RemoveFolderTree(child);
        else
            removed = DeleteFileAlways(child);
        if (!removed)
            return false;
    }
    // Next returns false both at the end of the listing and on a listing error; only a nonzero
    // Error() means the folder could not be read fully.
    if (enumerator.Error() != 0) {
        SetLastError(enumerator.Error());
        return false;
    }
    return true;
}

}

bool CreateFolderChain(CWideString const& path)
{
    CWideString folder = path;
    // Trailing separators are dropped, so "\a\b\" is handled as "\a\b"; a path made only of
    // separators trims to empty and is taken as the device root below.
    folder.TrimRight(L"\\/");
    if (folder.IsEmpty()) {
        if (path.IsEmpty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        return true; // the device root
    }

    // Ends of the folder names along the path ("\a\b" gives "\a" and "\a\b").
    // Kept as a list rather than recursing, so that a hostile path with very
    // many parts cannot exhaust the stack.
    std::vector<int> ends;
    // Starting at 1 keeps a leading separator from giving an empty prefix, and a separator right
    // after another is skipped, so "\a\\b" gives ends 2 and 5 (prefixes "\a" and "\a\\b").
    for (int i = 1; i < folder.Length(); ++i) {
        if (IsPathSeparator(folder[i]) && !IsPathSeparator(folder[i - 1]))
            ends.push_back(i);
    }
    ends.push_back(folder.Length());

    // Go up until a folder can be created (or exists), then come back down.
    int level = static_cast<int>(ends.size()) - 1;
    // From the deepest prefix upwards, a create or an existing folder stops the climb, a not-found
    // error moves to the next shorter prefix, and any other error fails. For "\a\b\c" with only
    // "\a" present, "\a\b\c" is not found, "\a\b" is created and level stays 1.
    for (; level >= 0; --level) {
        CWideString const prefix = folder.Left(ends[static_cast<std::size_t>(level)]);
        if (CreateDirectory(prefix.Ptr(), nullptr))
            break;
        DWORD const error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS) {
            if (IsExistingFolder(prefix))
                break;
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND)
            return false;
    }
    // Even the shortest prefix was reported not found; the last error of that attempt is left for
    // the caller.
    if (level < 0)
        return false;
    // Each deeper prefix is created in turn, and CreateOneFolder also accepts one that appeared
    // meanwhile; in the "\a\b\c" example only "\a\b\c" is left to create.
    for (std::size_t next = static_cast<std::size_t>(level) + 1; next < ends.size(); ++next) {
        if (!CreateOneFolder(folder.Left(ends[next])))
            return false;
    }
    return true;
}

bool DeleteFileAlways(CWideString const& path)
{
    DWORD const attributes = GetFileAttributes(path.Ptr());
    // The platform's attribute change follows links, so a link keeps its
    // target's attributes untouched.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        SetFileAttributes(path.Ptr(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFile(path.Ptr()) != FALSE;
}

bool RemoveFolderTree(CWideString const& path)
{
    CWideString folder = path;
    // Trimming gives the child paths one separator: "\a\" lists "\a\*" and builds "\a\x".
    folder.TrimRight(L"\\/");
    DWORD const attributes = GetFileAttributes(folder.Ptr());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return DeleteFile(folder.Ptr()) != FALSE;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    // A folder whose owner may not write cannot lose its entries.
    SetFileAttributes(folder.Ptr(), 0);
    if (!RemoveFolderContents(folder))
        return false;
    return RemoveDirectory(folder.Ptr()) != FALSE;
}

bool MoveItem(CWideString const& from, CWideString const& to) { return MoveFile(from.Ptr(), to.Ptr()) != FALSE; }

bool RemoveFolder(CWideString const& path) { return RemoveDirectory(path.Ptr()) != FALSE; }

bool SetItemAttributes(CWideString const& path, DWORD attributes)
{
    return SetFileAttributes(path.Ptr(), attributes) != FALSE;
}

bool SetFolderTimes(CWideString const& path, FILETIME const* creation, FILETIME const* lastAccess,
                    FILETIME const* lastWrite)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder rather than a file.
    HANDLE const folder = CreateFile(path.Ptr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    BOOL const done = SetFileTime(folder, creation, lastAccess, lastWrite);
    // Read before CloseHandle, which may change the last error; it is put back only when
    // SetFileTime failed.
    DWORD const error = GetLastError();
    CloseHandle(folder);
    if (!done)
        SetLastError(error);
    return done != FALSE;
}

bool GetFullPath(CWideString const& path, CWideString& fullPath, int& nameStart)
{
    auto const full = GetFullDevicePath(path.View());
    if (!full)
        return false;
    fullPath = CWideString(full->data(), static_cast<int>(full->size()));
    nameStart = static_cast<int>(DevicePathNameStart(*full));
    return true;
}

bool GetFullPathFolderAndName(CWideString const& path, CWideString& folder, CWideString& name)
{
    CWideString full;
    int nameStart = 0;
    if (!GetFullPath(path, full, nameStart))
        return false;
    // nameStart is just past the last '\', so "\home\ann\x.txt" splits into "\home\ann\" and
    // "x.txt".
    folder = full.Left(nameStart);
    name = full.Mid(nameStart);
    return true;
}

bool GetSystemTempFolder(CWideString& path)
{
    wchar_t buffer[MAX_PATH];
    DWORD const length = GetTempPath(MAX_PATH, buffer);
    // GetTempPath returns 0 on failure and the needed size when the buffer is too small, so
    // MAX_PATH or more means it did not fit.
    if (length == 0 || length >= MAX_PATH)
        return false;
    path = CWideString(buffer, static_cast<int>(length));
    return true;
}

bool MakeTempFileName(CWideString const& prefix, CWideString& path)
{
    CWideString folder;
    if (!GetSystemTempFolder(folder))
        return false;
    wchar_t buffer[MAX_PATH];
    // A unique value of 0 makes GetTempFileName choose a free name and create the empty file
    // itself.
    if (GetTempFileName(folder.Ptr(), prefix.Ptr(), 0, buffer) == 0)
        return false;
    path = buffer;
    return true;
}

// File look-up and folder listing over the platform's find functions.
#include "engine/FileFind.h"

#include "engine/Wildcard.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/FindApi.h"

#include <string>

namespace {

// One status query for a name without wildcards. The platform's FindFirstFile
// would also open the folder that holds the name; a direct query keeps a
// literal look-up from touching (or needing to read) that folder.
bool FindLiteral(CWideString const& path, CFileFindInfo& info)
{
    CWideString const name = PathNamePart(path);
    // An empty last part (a path ending in a separator) and the dot names are refused as not
    // found.
    if (name.IsEmpty() || name == L"." || name == L"..") {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    auto const host = DevicePathToHostPath(path.View());
    if (!host)
        return false;
    // Only the part after the last '/' of the host path is passed as the name. A host path without
    // '/' is the name itself.
    std::size_t const slash = host->rfind('/');
    std::string_view const hostName = slash == std::string::npos ? std::string_view(*host)
                                                                 : std::string_view(*host).substr(slash + 1);
    CFileStatus status;
    if (!QueryFileStatus(host->c_str(), hostName, status)) {
        // As the platform's find reports it: a missing folder on the way is
        // "path not found", a missing last name "file not found".
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            CWideString parent;
            CWideString ignored;
            SplitPathFolderAndName(path, parent, ignored);
            parent.TrimRight(L"\\/");
            // An empty parent (a bare name) counts as an existing folder, so the result is file
            // not found.
            DWORD const parentAttributes = parent.IsEmpty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributes(parent.Ptr());
            bool const parentIsFolder
                = parentAttributes != INVALID_FILE_ATTRIBUTES && (parentAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            SetLastError(parentIsFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        }
        return false;
    }
    info.m_attributes = status.attributes;
    info.m_creationTime = status.creationTime;
    info.m_lastAccessTime = status.lastAccessTime;
    info.m_lastWriteTime = status.lastWriteTime;
    info.m_size = status.size;
    info.m_objectId = static_cast<DWORD>(status.fileIndex);
    // m_name is taken from the given path rather than from the file system.
    info.m_name = name;
    return true;
}

} // namespace

void FileFindInfoFromFindData(WIN32_FIND_DATA const& data, CFileFindInfo& info)
{
    info.m_attributes = data.dwFileAttributes;
    info.m_creationTime = data.ftCreationTime;
    info.m_lastAccessTime = data.ftLastAccessTime;
    info.m_lastWriteTime = data.ftLastWriteTime;
    // The size is rebuilt from its two 32-bit halves: high 1 and low 5 give 4294967301.
    info.m_size = (UInt64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.m_objectId = data.dwOID;
    info.m_name = data.cFileName;
}

bool FindFile(CWideString const& path, CFileFindInfo& info)
{
    // Only the last part is checked for wildcards, so a wildcard in a folder part still takes the
    // literal path.
    if (!HasWildcard(PathNamePart(path)))
        return FindLiteral(path, info);
    WIN32_FIND_DATA data {};
    HANDLE const find = FindFirstFile(path.Ptr(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    // Only the first match is reported, and the find handle is closed at once.
    FindClose(find);
    FileFindInfoFromFindData(data, info);
    return true;
}

bool FileExists(CWideString const& path)
{
    CFileFindInfo info;
    return FindFile(path, info);
}

bool FolderExists(CWideString const& path)
{
    CFileFindInfo info;
    return FindFile(path, info) && info.IsFolder();
}

CFolderEnumerator::CFolderEnumerator(CWideString const& pattern) : m_pattern(pattern) {}

CFolderEnumerator::~CFolderEnumerator()
{
    // m_handle stays null when First failed or never ran, so only an opened listing is closed.
    if (m_handle != nullptr)
        FindClose(m_handle);
}

bool CFolderEnumerator::First(CFileFindInfo& info)
{
    // m_started is set before the call, so a failed First is not retried by Next, which then
    // returns false with m_error kept.
    m_started = true;
    WIN32_FIND_DATA data {};
    HANDLE const find = FindFirstFile(m_pattern.Ptr(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD const error = GetLastError();
        // Nothing matching in a folder that exists is an empty listing.
        m_error = error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : error;
        return false;
    }
    m_handle = find;
    FileFindInfoFromFindData(data, info);
    return true;
}

bool CFolderEnumerator::Next(CFileFindInfo& info)
{
    for (;;) {
        bool found = false;
        // The first Next starts the listing itself, so callers may use Next alone.
        if (!m_started) {
            found = First(info);
        } else if (m_handle != nullptr) {
            WIN32_FIND_DATA data {};
            found = FindNextFile(m_handle, &data) != FALSE;
            if (found) {
                FileFindInfoFromFindData(data, info);
            } else {
                DWORD const error = GetLastError();
                // The end of the listing leaves m_error at 0, while any other failure keeps its
                // code for the caller.
                m_error = error == ERROR_NO_MORE_FILES ? 0 : error;
            }
        }
        if (!found)
            return false;
        // The "." and ".." entries are skipped by looping again, including when First returned one
        // of them.
        if (!info.IsDots())
            return true;
    }
}

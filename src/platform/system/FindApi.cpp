// Folder listing over opendir/readdir, one entry looked up at a time.
#include "platform/system/FindApi.h"

#include "platform/base/FileNameIdentity.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SystemErrors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Only '*' and '?' make the last name a pattern; any other name is looked up as one exact entry.
bool HasWildcards(std::wstring_view name) { return name.find_first_of(L"*?") != std::wstring_view::npos; }

bool FillFindData(CFileStatus const& status, std::wstring_view name, WIN32_FIND_DATA& data)
{
    // A name of MAX_PATH or more characters leaves no room for the terminator, so the entry is
    // refused.
    if (name.size() >= MAX_PATH)
        return false; // cannot be reported in the fixed buffer
    data.dwFileAttributes = status.attributes;
    data.ftCreationTime = status.creationTime;
    data.ftLastAccessTime = status.lastAccessTime;
    data.ftLastWriteTime = status.lastWriteTime;
    // The 64-bit size is split into two halves, e.g. 5 GiB gives a high part of 1 and a low part
    // of 1 GiB.
    data.nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(status.size);
    // Only the low 32 bits of fileIndex survive here.
    data.dwOID = static_cast<DWORD>(status.fileIndex);
    std::wmemcpy(data.cFileName, name.data(), name.size());
    data.cFileName[name.size()] = 0;
    return true;
}

// Owns the DIR stream and closes it when the last reference goes, which happens once its handle is
// closed.
class CFindObject final : public CKernelObject {
public:
    CFindObject(DIR* folder, std::string folderHostPath, std::wstring pattern)
        : m_folder(folder), m_folderHostPath(std::move(folderHostPath)), m_pattern(std::move(pattern))
    {
    }
    ~CFindObject() override { closedir(m_folder); }
    KernelObjectKind Kind() const override { return KernelObjectKind::Find; }

    // The next matching entry; false at the end.
    bool Next(WIN32_FIND_DATA& data)
    {
        // Each call resumes readdir where the previous call stopped, so each entry is seen once,
        // in the directory's own order.
        while (dirent* entry = readdir(m_folder)) {
            std::string_view const hostName = entry->d_name;
            if (hostName == "." || hostName == "..")
                continue;
            std::wstring const name = HostPathToDevicePath(hostName);
            if (!MatchFileNamePattern(m_pattern, name))
                continue;
            // The root folder is stored as an empty string, so its entries become "/name" rather
            // than "//name".
            std::string const path = m_folderHostPath + "/" + entry->d_name;
            CFileStatus status;
            // An entry that cannot be queried, or whose name is too long, is skipped rather than
            // ending the listing.
            if (!QueryFileStatus(path.c_str(), hostName, status))
                continue; // removed since the folder was read
            if (FillFindData(status, name, data))
                return true;
        }
        return false;
    }

private:
    DIR* m_folder;
    std::string m_folderHostPath;
    std::wstring m_pattern;
};

} // namespace

bool MatchFileNamePattern(std::wstring_view pattern, std::wstring_view name)
{
    // These two patterns accept every name without matching; a plain match of "*.*" would
    // otherwise require a dot.
    if (pattern == L"*.*" || pattern == L"*")
        return true;
    // Greedy matching with one back-track point for the last '*'.
    std::size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || SameFileNameChar(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

HANDLE FindFirstFile(LPCWSTR pattern, WIN32_FIND_DATA* data)
{
    if (pattern == nullptr || *pattern == 0 || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring_view const text = pattern;
    std::size_t const nameStart = DevicePathNameStart(text);
    std::wstring_view const folder = text.substr(0, nameStart);
    std::wstring_view const name = text.substr(nameStart);
    // A pattern ending in a separator has no name to match.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A pattern with no folder part is resolved against ".". A failed conversion returns without
    // setting an error here.
    auto folderHost = DevicePathToHostPath(folder.empty() ? std::wstring_view(L".") : folder);
    if (!folderHost)
        return INVALID_HANDLE_VALUE;
    // Trailing slashes are trimmed, but a lone "/" is kept so that the root stays usable.
    while (folderHost->size() > 1 && folderHost->back() == '/')
        folderHost->pop_back();

    if (!HasWildcards(name)) {
        auto const nameHost = DevicePathToHostPath(name);
        if (!nameHost)
            return INVALID_HANDLE_VALUE;
        std::string const path = (*folderHost == "/" ? std::string() : *folderHost) + "/" + *nameHost;
        CFileStatus status;
        // "." and ".." are refused even though they exist. The error then depends on whether the
        // folder itself is a real folder.
        if (name == L"." || name == L".." || !QueryFileStatus(path.c_str(), *nameHost, status)) {
            struct stat info {};
            bool const folderExists = stat(folderHost->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (!FillFindData(status, name, *data)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        // A handle whose listing is already over: FindNextFile says no more.
        DIR* empty = opendir(folderHost->c_str());
        if (empty == nullptr) {
            SetLastErrorFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        auto object = std::make_shared<CFindObject>(empty, *folderHost, L"");
        while (readdir(empty) != nullptr) {
        }
        return InsertHandle(std::move(object));
    }

    DIR* handle = opendir(folderHost->c_str());
    if (handle == nullptr) {
        // A missing path or a non-folder reports ERROR_PATH_NOT_FOUND; other errno values are
        // mapped.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32Error(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto object = std::make_shared<CFindObject>(handle, *folderHost == "/" ? std::string() : *folderHost,
                                                std::wstring(name));
    // If nothing matches, the object is dropped here, which closes the stream, before any handle
    // exists.
    if (!object->Next(*data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return InsertHandle(std::move(object));
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data)
{
    auto object = LookupHandleAs<CFindObject>(find, KernelObjectKind::Find);
    // An unknown handle, a handle of another kind, or a null data pointer returns FALSE without
    // setting an error here.
    if (!object || data == nullptr)
        return FALSE;
    if (!object->Next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // The kind is checked first, so FindClose cannot close some other kind of object through
    // CloseHandle.
    if (!LookupHandleAs<CFindObject>(find, KernelObjectKind::Find))
        return FALSE;
    return CloseHandle(find);
}

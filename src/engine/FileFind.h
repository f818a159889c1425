// Looking files up and listing folders for the engine and the folders.
//
// CFileFindInfo is what the file layer reports about one entry. FindFile looks
// one path up: a name without wildcards is checked directly (the folder that
// holds it is never listed, so a literal name costs one status query however
// big its folder is); a name with '*' or '?' takes the first matching entry.
// CFolderEnumerator lists the entries matching a pattern one by one.
//
// Symbolic links are reported with their target's attributes plus
// FILE_ATTRIBUTE_REPARSE_POINT (IsLink); code that walks folder trees must not
// descend into a link. A link whose target is missing is reported as the link
// itself (IsDanglingLink).
#pragma once

#include "core/StringBase.h"
#include "platform/base/FileTime.h"
#include "platform/system/FileAttributes.h"

struct WIN32_FIND_DATA;

struct CFileFindInfo {
    DWORD m_attributes { 0 };
    FILETIME m_creationTime {};
    FILETIME m_lastAccessTime {};
    FILETIME m_lastWriteTime {};
    UInt64 m_size { 0 };
    DWORD m_objectId { 0 };
    CWideString m_name; // without folder

    bool IsFolder() const { return (m_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (m_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    // A link whose target does not exist (the POSIX mode still says "link").
    bool IsDanglingLink() const { return IsLink() && (PosixModeOfAttributes(m_attributes) & S_IFMT) == S_IFLNK; }
    bool IsDots() const { return m_name == L"." || m_name == L".."; }
};

// Looks `path` up (the last name may hold wildcards). False with the last
// error set when nothing is found.
bool FindFile(CWideString const& path, CFileFindInfo& info);
bool FileExists(CWideString const& path);
// True when `path` exists and is a folder.
bool FolderExists(CWideString const& path);

// Lists the entries that match a pattern such as "\home\ann\*"; "." and ".."
// are never returned.
class CFolderEnumerator {
public:
    explicit CFolderEnumerator(CWideString const& pattern);
    ~CFolderEnumerator();
    CFolderEnumerator(CFolderEnumerator const&) = delete;
    CFolderEnumerator& operator=(CFolderEnumerator const&) = delete;

    // The next entry; false at the end of the listing or on an error.
    bool Next(CFileFindInfo& info);
    // After Next returned false: the system error that ended the listing, or 0
    // when it simply had no more entries (an empty folder is not an error).
    DWORD Error() const { return m_error; }

private:
    bool First(CFileFindInfo& info);

    CWideString m_pattern;
    void* m_handle { nullptr };
    bool m_started { false };
    DWORD m_error { 0 };
};

// Fills `info` from the platform's find record.
void FileFindInfoFromFindData(WIN32_FIND_DATA const& data, CFileFindInfo& info);

// Output paths, folder chains and attributes for extraction.
#include "engine/ExtractOutput.h"

#include "engine/FileFind.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileSystemApi.h"

namespace {

// The largest number AutoRenamePath tries.
constexpr UInt32 kMaxRenameNumber = 1073741824;

CWideString NumberedName(CWideString const& stem, UInt32 number, CWideString const& extension)
{
    wchar_t digits[16];
    int length = 0;
    // Digits come out least significant first and are appended in reverse, and the do-while writes
    // "0" for zero. For example, 407 yields '7', '0', '4', which gives "407".
    do {
        digits[length++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    CWideString name = stem;
    while (length > 0)
        name += digits[--length];
    name += extension;
    return name;
}

bool PathExists(CWideString const& path)
{
    CFileFindInfo info;
    return FindFile(path, info);
}

}

bool AutoRenamePath(CWideString& path)
{
    int const slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    int const dot = path.ReverseFind(L'.');
    CWideString stem = path;
    CWideString extension;
    // A dot right after the last separator does not start an extension, and neither does a dot in
    // a folder part. "dir\.profile" becomes "dir\.profile_1", and "a.b\c" becomes "a.b\c_1".
    if (dot > slash + 1) {
        stem = path.Left(dot);
        extension = path.Mid(dot);
    }
    stem += L'_';
    UInt32 low = 1;
    UInt32 high = kMaxRenameNumber;
    // Narrows [1, kMaxRenameNumber] to the first number whose name is free, assuming the taken
    // numbers form a run. With _1 to _3 taken, low and high meet at 4.
    while (low != high) {
        UInt32 const middle = low + (high - low) / 2;
        if (PathExists(NumberedName(stem, middle, extension)))
            low = middle + 1;
        else
            high = middle;
    }
    CWideString const candidate = NumberedName(stem, high, extension);
    // The name at the search's end still exists only when every number up to the limit is taken.
    if (PathExists(candidate))
        return false;
    path = candidate;
    return true;
}

bool IsLinkPath(CWideString const& path)
{
    CFileFindInfo info;
    return FindFile(path, info) && info.IsLink();
}

FolderChainResult CreateFoldersBelow(CWideString const& base, CWideStringList const& parts, int count)
{
    CWideString path = base;
    for (int i = 0; i < count; ++i) {
        path += parts[i];
        CFileFindInfo info;
        if (FindFile(path, info)) {
            if (info.IsLink())
                return FolderChainResult::LinkOnPath;
            // An existing level that is not a folder fails with ERROR_ALREADY_EXISTS set as the
            // reason.
            if (!info.IsFolder()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return FolderChainResult::Failed;
            }
        } else if (!CreateDirectory(path.Ptr(), nullptr)) {
            // Another taker may have made it meanwhile; look again.
            if (!FindFile(path, info) || info.IsLink() || !info.IsFolder())
                return info.IsLink() ? FolderChainResult::LinkOnPath : FolderChainResult::Failed;
        }
        // The separator is added after each level, so `base` must already end in '\'.
        path += L'\\';
    }
    return FolderChainResult::Created;
}

DWORD SafeExtractedAttributes(DWORD stored, bool isFolder)
{
    DWORD const windowsBits = stored & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                        | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
    mode_t const mode = PosixModeOfAttributes(stored);
    mode_t const type = mode & S_IFMT;
    bool const plainType = type == 0 || (isFolder ? type == S_IFDIR : type == S_IFREG);
    if (mode == 0 || !plainType)
        return windowsBits;
    mode_t permissions = mode & 0777;
    if (isFolder)
        permissions |= S_IRWXU;
    // A regular file stored with mode 04755 keeps 0755, losing setuid. A folder with 0555 becomes
    // 0755. The type bits are rebuilt from isFolder before the shift.
    return windowsBits | (static_cast<DWORD>((isFolder ? S_IFDIR : S_IFREG) | permissions) << kPosixModeShift);
}

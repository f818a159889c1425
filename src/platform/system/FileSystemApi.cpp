// Path operations over the host's file calls, with the platform's error
// numbers and read-only and sharing rules.
#include "platform/system/FileSystemApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileReplace.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies move 1 MiB per read. Progress is reported once per chunk, so a 3.5 MiB file produces four
// chunk reports.
constexpr std::size_t kCopyChunkBytes = 1u << 20;

// Only the last component decides the hidden bit. "/a/.cfg" gives ".cfg", and a path ending in '/'
// gives an empty name.
std::string_view HostName(std::string const& hostPath)
{
    std::size_t const slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? std::string_view(hostPath) : std::string_view(hostPath).substr(slash + 1);
}

// errno after a failed call on a path, with ENOENT split into file and path.
DWORD PathError(int error, std::string const& hostPath)
{
    // For ENOENT the parent is checked. "/x/y/z" with /x/y missing or not a folder gives
    // ERROR_PATH_NOT_FOUND, else ERROR_FILE_NOT_FOUND. A name with no slash, or one directly under
    // "/", always gives ERROR_FILE_NOT_FOUND.
    if (error == ENOENT) {
        std::size_t const slash = hostPath.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat info {};
            if (stat(hostPath.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return ERROR_PATH_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    return ErrnoToWin32Error(error);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Device and inode identify the file in the process's share table, so any name or link reaching it
// matches.
bool HeldOpen(struct stat const& info)
{
    return IsFileHeldWithoutDeleteSharing(static_cast<UInt64>(info.st_dev), static_cast<UInt64>(info.st_ino));
}

// `cancel`, when given, is polled before each report. Setting it stops the copy even with no
// routine.
struct CopyProgress {
    LPPROGRESS_ROUTINE routine { nullptr };
    void* data { nullptr };
    BOOL* cancel { nullptr };
};

// Copies a regular file; the target is removed again when the copy fails.
BOOL CopyContents(std::string const& source, std::string const& target, bool failIfExists, CopyProgress progress)
{
    // The source is opened before the target is looked at, so a missing source is reported as such
    // before any target check.
    int const in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(PathError(errno, source));
    struct stat info {};
    if (fstat(in, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat existing {};
    // The tests run in order. FAIL_IF_EXISTS wins first. Copying a file onto itself is refused
    // before O_TRUNC could empty the source. Then a folder or read-only target is refused, then
    // one held without delete sharing.
    if (stat(target.c_str(), &existing) == 0) {
        DWORD error = 0;
        if (failIfExists)
            error = ERROR_FILE_EXISTS;
        else if (existing.st_dev == info.st_dev && existing.st_ino == info.st_ino)
            error = ERROR_SHARING_VIOLATION;
        else if (S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0)
            error = ERROR_ACCESS_DENIED;
        else if (HeldOpen(existing))
            error = ERROR_SHARING_VIOLATION;
        if (error != 0) {
            close(in);
            return Fail(error);
        }
    }
    // O_EXCL makes the fail-if-exists check hold even when the target appears after the stat
    // above.
    int const flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The new file is created with the source's bits plus owner write, so a read-only source can
    // still be filled. The exact bits are applied only after the data is written.
    int const out = open(target.c_str(), flags, (info.st_mode & 07777) | S_IWUSR);
    if (out < 0) {
        DWORD const error = errno == EEXIST ? ERROR_FILE_EXISTS : PathError(errno, target);
        close(in);
        return Fail(error);
    }
    LARGE_INTEGER total {}, done {};
    total.QuadPart = info.st_size;
    // A set cancel flag answers PROGRESS_CANCEL without calling the routine. PROGRESS_QUIET drops
    // the routine for the rest of the copy and counts as continue. Any other answer except
    // continue ends the copy with ERROR_REQUEST_ABORTED. The same totals are passed as file and
    // stream, stream number 1.
    auto report = [&](DWORD reason) {
        if (progress.cancel != nullptr && *progress.cancel)
            return PROGRESS_CANCEL;
        if (progress.routine == nullptr)
            return PROGRESS_CONTINUE;
        DWORD const answer = progress.routine(total, done, total, done, 1, reason, nullptr, nullptr, progress.data);
        if (answer == PROGRESS_QUIET)
            progress.routine = nullptr;
        return answer == PROGRESS_QUIET ? PROGRESS_CONTINUE : answer;
    };
    DWORD error = 0;
    // One report with CALLBACK_STREAM_SWITCH comes before any data, so a routine can cancel even
    // an empty copy.
    if (report(CALLBACK_STREAM_SWITCH) != PROGRESS_CONTINUE)
        error = ERROR_REQUEST_ABORTED;
    std::vector<char> buffer(kCopyChunkBytes);
    while (error == 0) {
        ssize_t const count = read(in, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = ErrnoToWin32Error(errno);
            break;
        }
        // A read of 0 is the end of the source, ending the loop without error.
        if (count == 0)
            break;
        if (!WriteAllToDescriptor(out, buffer.data(), static_cast<std::size_t>(count))) {
            error = ErrnoToWin32Error(errno);
            break;
        }
        done.QuadPart += count;
        if (report(CALLBACK_CHUNK_FINISHED) != PROGRESS_CONTINUE)
            error = ERROR_REQUEST_ABORTED;
    }
    if (error == 0) {
        // Times and mode are copied only after a complete copy, and failures of these two calls
        // are ignored. The final fchmod removes the owner-write bit added at creation when the
        // source lacked it.
        timespec const times[2] = { info.st_atim, info.st_mtim };
        futimens(out, times);
        fchmod(out, info.st_mode & 07777);
    }
    close(in);
    if (close(out) != 0 && error == 0)
        error = ErrnoToWin32Error(errno);
    // Any failure unlinks the target name, so no partly written copy remains under it.
    if (error != 0) {
        unlink(target.c_str());
        return Fail(error);
    }
    return TRUE;
}

std::optional<std::string> Host(LPCWSTR path)
{
    // A null or empty path fails here with ERROR_PATH_NOT_FOUND. Any other path goes through
    // DevicePathToHostPath, whose own failure is passed on unchanged.
    if (path == nullptr || *path == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return DevicePathToHostPath(path);
}

} // namespace

DWORD GetFileAttributes(LPCWSTR fileName)
{
    auto const host = Host(fileName);
    if (!host)
        return INVALID_FILE_ATTRIBUTES;
    CFileStatus status;
    // QueryFileStatus follows a link, so a link reports its target's attributes plus 0x400.
    if (!QueryFileStatus(host->c_str(), HostName(*host), status)) {
        SetLastError(PathError(errno, *host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return status.attributes;
}

BOOL GetFileAttributesEx(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, void* information)
{
    // Only GetFileExInfoStandard is filled; any other level or a null buffer is
    // ERROR_INVALID_PARAMETER.
    if (level != GetFileExInfoStandard || information == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto const host = Host(fileName);
    if (!host)
        return FALSE;
    CFileStatus status;
    if (!QueryFileStatus(host->c_str(), HostName(*host), status))
        return Fail(PathError(errno, *host));
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    data->dwFileAttributes = status.attributes;
    data->ftCreationTime = status.creationTime;
    data->ftLastAccessTime = status.lastAccessTime;
    data->ftLastWriteTime = status.lastWriteTime;
    // The 64-bit size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low
    // 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(status.size);
    return TRUE;
}

BOOL SetFileAttributes(LPCWSTR fileName, DWORD attributes)
{
    auto const host = Host(fileName);
    if (!host)
        return FALSE;
    // Like the attribute change on the device, this acts on a link itself and
    // never on what it points to; Linux keeps no mode on a link, so there is
    // nothing to change. The change below refuses to go through a link too, so
    // a file swapped for a link in between is left alone.
    struct stat info {};
    if (lstat(host->c_str(), &info) != 0)
        return Fail(PathError(errno, *host));
    if (S_ISLNK(info.st_mode))
        return TRUE;
    // fchmodat runs only when the bits change. EOPNOTSUPP, which AT_SYMLINK_NOFOLLOW gives for a
    // link, is reported as EACCES would be.
    mode_t const mode = ModeWithAttributes(info.st_mode, attributes, S_ISDIR(info.st_mode));
    if (mode != (info.st_mode & 07777) && fchmodat(AT_FDCWD, host->c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(PathError(errno == EOPNOTSUPP ? EACCES : errno, *host));
    return TRUE;
}

BOOL DeleteFile(LPCWSTR fileName)
{
    auto const host = Host(fileName);
    if (!host)
        return FALSE;
    struct stat info {};
    // lstat makes the checks apply to the entry itself. A link is removed without looking at its
    // target's read-only bit or share state.
    if (lstat(host->c_str(), &info) != 0)
        return Fail(PathError(errno, *host));
    // Folders are refused with ERROR_ACCESS_DENIED; they must go through RemoveDirectory.
    if (S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(info.st_mode)) {
        if ((info.st_mode & S_IWUSR) == 0)
            return Fail(ERROR_ACCESS_DENIED);
        if (HeldOpen(info))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    if (unlink(host->c_str()) != 0)
        return Fail(PathError(errno, *host));
    return TRUE;
}

BOOL MoveFileEx(LPCWSTR existingName, LPCWSTR newName, DWORD flags)
{
    auto const from = Host(existingName);
    // The new name is resolved only when the old one was.
    auto const to = from ? Host(newName) : std::nullopt;
    if (!from || !to)
        return FALSE;
    struct stat info {};
    if (lstat(from->c_str(), &info) != 0)
        return Fail(PathError(errno, *from));
    // A file held without delete sharing cannot be moved; a link is moved regardless of what it
    // points to.
    if (!S_ISLNK(info.st_mode) && HeldOpen(info))
        return Fail(ERROR_SHARING_VIOLATION);
    bool const replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat target {};
    // An existing target is refused unless MOVEFILE_REPLACE_EXISTING is set. Even with replacing,
    // a folder on either side is refused. A read-only target is refused unless it is a link. None
    // of this applies when the target is the same entry as the source.
    if (lstat(to->c_str(), &target) == 0) {
        bool const sameEntry = target.st_dev == info.st_dev && target.st_ino == info.st_ino;
        // Renaming to the same entry (a change of case) is allowed.
        if (!sameEntry) {
            if (!replace || S_ISDIR(target.st_mode) || S_ISDIR(info.st_mode))
                return Fail(ERROR_ALREADY_EXISTS);
            if ((target.st_mode & S_IWUSR) == 0 && !S_ISLNK(target.st_mode))
                return Fail(ERROR_ACCESS_DENIED);
        }
    }
    // Without replacing, RENAME_NOREPLACE makes the host refuse a target created after the check
    // above. Its EEXIST becomes ERROR_ALREADY_EXISTS below.
    int const renameFlags = replace ? 0 : RENAME_NOREPLACE;
    int result = renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), static_cast<unsigned>(renameFlags));
    if (result != 0 && errno == EINVAL && renameFlags != 0) {
        // File systems without RENAME_NOREPLACE: the target was checked above.
        result = rename(from->c_str(), to->c_str());
    }
    if (result == 0)
        return TRUE;
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    // ENOENT is split into file or path using the new name; every other error uses the old name.
    if (errno != EXDEV)
        return Fail(PathError(errno, errno == ENOENT ? *to : *from));
    // A move across file systems (EXDEV) is done as copy plus delete. This happens only with
    // MOVEFILE_COPY_ALLOWED and only for a regular file. Otherwise it fails with
    // ERROR_NOT_SAME_DEVICE.
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || !S_ISREG(info.st_mode))
        return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyContents(*from, *to, !replace, {}))
        return FALSE;
    // When the source cannot be removed, the copy is removed again, so the file is not left under
    // both names.
    if (unlink(from->c_str()) != 0) {
        DWORD const error = PathError(errno, *from);
        unlink(to->c_str());
        return Fail(error);
    }
    return TRUE;
}

// MoveFile permits copying across file systems and never replaces an existing target.
BOOL MoveFile(LPCWSTR existingName, LPCWSTR newName) { return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileEx(LPCWSTR existingName, LPCWSTR newName, LPPROGRESS_ROUTINE progress, void* data, BOOL* cancel,
                DWORD flags)
{
    auto const from = Host(existingName);
    auto const to = from ? Host(newName) : std::nullopt;
    if (!from || !to)
        return FALSE;
    return CopyContents(*from, *to, (flags & COPY_FILE_FAIL_IF_EXISTS) != 0, { progress, data, cancel });
}

BOOL CopyFile(LPCWSTR existingName, LPCWSTR newName, BOOL failIfExists)
{
    return CopyFileEx(existingName, newName, nullptr, nullptr, nullptr, failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}

BOOL CreateDirectory(LPCWSTR pathName, SECURITY_ATTRIBUTES*)
{
    auto const host = Host(pathName);
    if (!host)
        return FALSE;
    // The mode 0777 is narrowed by the process umask. A missing parent gives ERROR_PATH_NOT_FOUND
    // directly, without the check in PathError.
    if (mkdir(host->c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : PathError(errno, *host));
    return TRUE;
}

BOOL RemoveDirectory(LPCWSTR pathName)
{
    auto host = Host(pathName);
    if (!host)
        return FALSE;
    // Trailing slashes are stripped so lstat sees a link as a link; with "link/" the host would
    // follow it. "/a/b//" becomes "/a/b", and "/" stays as it is.
    while (host->size() > 1 && host->back() == '/')
        host->pop_back();
    struct stat info {};
    if (lstat(host->c_str(), &info) != 0)
        return Fail(PathError(errno, *host));
    // For a link to a folder, only the link is removed and the folder stays. A dangling link, or
    // one to a non-folder, gives ERROR_DIRECTORY.
    if (S_ISLNK(info.st_mode)) {
        struct stat target {};
        if (stat(host->c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
            return Fail(ERROR_DIRECTORY);
        if (unlink(host->c_str()) != 0)
            return Fail(PathError(errno, *host));
        return TRUE;
    }
    if (!S_ISDIR(info.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (rmdir(host->c_str()) != 0)
        return Fail(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : PathError(errno, *host));
    return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes)
{
    // A null folder name means the current folder.
    auto const host = Host(directoryName == nullptr ? L"." : directoryName);
    if (!host)
        return FALSE;
    struct statvfs info {};
    if (statvfs(host->c_str(), &info) != 0)
        return Fail(PathError(errno, *host));
    // Block counts are in f_frsize units, with f_bsize used when f_frsize is 0. Example: f_frsize
    // 4096 and f_bavail 1000 give 4,096,000 bytes.
    UInt64 const unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    if (freeBytesAvailableToCaller != nullptr)
        freeBytesAvailableToCaller->QuadPart = static_cast<UInt64>(info.f_bavail) * unit;
    if (totalNumberOfBytes != nullptr)
        totalNumberOfBytes->QuadPart = static_cast<UInt64>(info.f_blocks) * unit;
    if (totalNumberOfFreeBytes != nullptr)
        totalNumberOfFreeBytes->QuadPart = static_cast<UInt64>(info.f_bfree) * unit;
    return TRUE;
}

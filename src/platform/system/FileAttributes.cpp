// Host file status → attributes, times and sizes.
#include "platform/system/FileAttributes.h"

#include "platform/system/SystemErrors.h"
#include "platform/system/TimeApi.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// The creation time: the birth time where the file system keeps one, else the
// last change of the contents (the best lower bound the host offers).
FILETIME CreationTimeOf(int dirFd, const char* path, int flags, struct stat const& info)
{
    // statx is asked only for the birth time, with the same folder, path and flags the caller
    // chose. Its result counts only when stx_mask reports STATX_BTIME, because a file system
    // without birth times can still succeed and leave the field unset.
    struct statx extended {};
    if (statx(dirFd, path, flags, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME)) {
        timespec birth {};
        birth.tv_sec = extended.stx_btime.tv_sec;
        birth.tv_nsec = extended.stx_btime.tv_nsec;
        return FileTimeFromTimespec(birth);
    }
    return FileTimeFromTimespec(info.st_mtim);
}

} // namespace

// A time that UnixTimeToFileTime cannot convert becomes the all-zero FILETIME rather than a
// failure, so callers always get some value.
FILETIME FileTimeFromTimespec(timespec const& time) { return UnixTimeToFileTime(time).value_or(FILETIME {}); }

// Example: mode 0100644 (regular, rw-r--r--) named "a.txt" sets none of the three bits, so
// attributes become 0x80. 0x81A4 shifted left by 16 is then added, giving 0x81A40080.
DWORD AttributesFromMode(mode_t mode, std::string_view name)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // "." and ".." are excluded so that the entries every folder lists are not reported as hidden.
    if (!name.empty() && name.front() == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is added only while no other bit is set. The POSIX bits are added
    // after this test, so they never suppress it.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes | (static_cast<DWORD>(mode & 0xFFFF) << kPosixModeShift);
}

CFileStatus FileStatusFromStat(struct stat const& info, std::string_view name, bool isLink)
{
    CFileStatus status;
    status.attributes = AttributesFromMode(info.st_mode, name);
    // A link keeps its target's attributes (or its own when dangling) plus 0x400. NORMAL is
    // cleared because the entry now has another attribute.
    if (isLink) {
        status.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        status.attributes &= ~FILE_ATTRIBUTE_NORMAL;
    }
    status.lastAccessTime = FileTimeFromTimespec(info.st_atim);
    status.lastWriteTime = FileTimeFromTimespec(info.st_mtim);
    // The creation time here is only the write time. Both query functions below overwrite it with
    // CreationTimeOf.
    status.creationTime = status.lastWriteTime;
    // A folder's st_size is reported as 0 rather than the host's directory block size.
    status.size = S_ISDIR(info.st_mode) ? 0 : static_cast<UInt64>(info.st_size);
    status.fileIndex = static_cast<UInt64>(info.st_ino);
    status.volume = static_cast<UInt64>(info.st_dev);
    status.linkCount = static_cast<UInt32>(info.st_nlink);
    return status;
}

bool QueryFileStatus(const char* hostPath, std::string_view name, CFileStatus& status)
{
    struct stat linkInfo {};
    if (lstat(hostPath, &linkInfo) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    bool const isLink = S_ISLNK(linkInfo.st_mode);
    struct stat info = linkInfo;
    // When stat fails, info is reset to the link's own status. Its inode then equals linkInfo's,
    // and the next line tests for exactly that.
    if (isLink && stat(hostPath, &info) != 0)
        info = linkInfo; // a dangling link is reported as itself
    status = FileStatusFromStat(info, name, isLink);
    // AT_SYMLINK_NOFOLLOW is passed only for a dangling link, whose info came from lstat.
    // Otherwise statx follows the path, matching the status it was taken from.
    status.creationTime = CreationTimeOf(AT_FDCWD, hostPath, isLink && info.st_ino == linkInfo.st_ino ? AT_SYMLINK_NOFOLLOW : 0, info);
    return true;
}

bool QueryFileStatusOfDescriptor(int fd, CFileStatus& status)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    status = FileStatusFromStat(info, {}, false);
    // An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself, not a
    // name.
    status.creationTime = CreationTimeOf(fd, "", AT_EMPTY_PATH, info);
    return true;
}

mode_t ModeWithAttributes(mode_t mode, DWORD attributes, bool isFolder)
{
    // Example: mode 0100644 with FILE_ATTRIBUTE_READONLY and no POSIX bits in the high half
    // becomes 0644, then loses every write bit and gives 0444. High bits carrying 0100600 would
    // first replace it with 0600.
    mode &= 07777;
    if (mode_t const posix = PosixModeOfAttributes(attributes); posix != 0)
        mode = posix & 07777;
    // A read-only folder keeps its bits unchanged: neither branch touches a folder that has the
    // read-only attribute.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !isFolder)
        mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        mode |= S_IWUSR;
    return mode;
}

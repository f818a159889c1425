// File handles over POSIX descriptors, with an in-process share table.
#include "platform/system/FileApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct ShareEntry {
    DWORD access;
    DWORD share;
};

// Device and inode of the open file, so two paths to one file, hard links included, meet at the
// same key; the default ordering serves the multimap.
struct FileIdentity {
    UInt64 volume;
    UInt64 index;
    auto operator<=>(FileIdentity const&) const = default;
};

// Process-wide record of the opens holding each file, kept under one mutex. Each open that passes
// TryAdd adds one entry, which is taken out again when its CFileObject is destroyed.
class CShareTable {
public:
    // Registers an open; false when it conflicts with one already registered.
    bool TryAdd(FileIdentity id, ShareEntry entry)
    {
        std::lock_guard guard(m_lock);
        auto [first, last] = m_entries.equal_range(id);
        for (auto it = first; it != last; ++it) {
            ShareEntry const& held = it->second;
            // The check runs both ways: the held share must allow the new access, and the new
            // share must allow the held access. Against a holder of {GENERIC_READ,
            // FILE_SHARE_READ}, an open for GENERIC_WRITE conflicts even if it shares everything,
            // and so does an open for GENERIC_READ that shares only writing.
            bool const conflict = ((entry.access & GENERIC_READ) && !(held.share & FILE_SHARE_READ))
                                  || ((entry.access & GENERIC_WRITE) && !(held.share & FILE_SHARE_WRITE))
                                  || ((held.access & GENERIC_READ) && !(entry.share & FILE_SHARE_READ))
                                  || ((held.access & GENERIC_WRITE) && !(entry.share & FILE_SHARE_WRITE));
            if (conflict)
                return false;
        }
        m_entries.emplace(id, entry);
        return true;
    }

    // Removes a single matching entry, so when two opens have equal access and share, closing one
    // leaves the other registered.
    void Remove(FileIdentity id, ShareEntry entry)
    {
        std::lock_guard guard(m_lock);
        auto [first, last] = m_entries.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (it->second.access == entry.access && it->second.share == entry.share) {
                m_entries.erase(it);
                return;
            }
        }
    }

    // True when any registered open of the file does not share deletion.
    bool HeldWithoutDeleteSharing(FileIdentity id)
    {
        std::lock_guard guard(m_lock);
        auto [first, last] = m_entries.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if ((it->second.share & FILE_SHARE_DELETE) == 0)
                return true;
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::multimap<FileIdentity, ShareEntry> m_entries;
};

CShareTable& Shares()
{
    static CShareTable* table = new CShareTable; // outlives handles closed during exit
    return *table;
}

// Kernel object for an open file or folder. It owns the descriptor, and for opens made by
// CreateFile it also owns one share table entry; the access in m_share decides CanRead and
// CanWrite.
class CFileObject final : public CKernelObject {
public:
    CFileObject(int fd, FileIdentity id, ShareEntry share, std::string deleteOnClosePath)
        : m_fd(fd), m_id(id), m_share(share), m_deleteOnClosePath(std::move(deleteOnClosePath))
    {
    }
    // A file or folder opened below a folder handle: not in the share table
    // (nothing else can hold a file just created new, and a folder handle is
    // only a place to create in). `mode` is its permission bits when known.
    CFileObject(int fd, DWORD access, std::optional<mode_t> mode)
        : m_fd(fd), m_share { access, FILE_SHARE_READ }, m_registered(false), m_mode(mode)
    {
    }
    ~CFileObject() override
    {
        // The delete-on-close path is unlinked while the descriptor is still open, and the share
        // entry is released only for objects that were registered.
        if (!m_deleteOnClosePath.empty())
            unlink(m_deleteOnClosePath.c_str());
        close(m_fd);
        if (m_registered)
            Shares().Remove(m_id, m_share);
    }
    KernelObjectKind Kind() const override { return KernelObjectKind::File; }

    int Fd() const { return m_fd; }
    bool CanRead() const { return (m_share.access & (GENERIC_READ | GENERIC_ALL)) != 0; }
    bool CanWrite() const { return (m_share.access & (GENERIC_WRITE | GENERIC_ALL)) != 0; }

    // Cached permission bits, set by CreateFileBelow and after each successful chmod, so
    // SetFileAttributesOfHandle can skip an fstat.
    std::optional<mode_t> KnownMode() const { return m_mode; }
    void SetKnownMode(mode_t mode) { m_mode = mode; }

private:
    int m_fd;
    FileIdentity m_id {};
    ShareEntry m_share;
    std::string m_deleteOnClosePath;
    bool m_registered { true };
    std::optional<mode_t> m_mode;
};

std::shared_ptr<CFileObject> LookupFile(HANDLE handle)
{
    return LookupHandleAs<CFileObject>(handle, KernelObjectKind::File);
}

// ENOENT means a missing file, or a missing folder on the way.
DWORD NotFoundError(std::string const& hostPath)
{
    // Decides from the parent folder: for /a/b/c with /a/b missing or not a folder, the path is
    // not found. A name directly under the root, or a relative name without '/', always counts as
    // a missing file.
    std::size_t const slash = hostPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat info {};
    std::string const parent = hostPath.substr(0, slash);
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

DWORD OpenError(int error, std::string const& hostPath)
{
    if (error == ENOENT)
        return NotFoundError(hostPath);
    return ErrnoToWin32Error(error);
}

} // namespace

int GetHostFileDescriptor(HANDLE file)
{
    auto object = LookupFile(file);
    return object ? object->Fd() : -1;
}

bool IsFileHeldWithoutDeleteSharing(UInt64 volume, UInt64 fileIndex)
{
    return Shares().HeldWithoutDeleteSharing({ volume, fileIndex });
}

HANDLE CreateFile(LPCWSTR fileName, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES*, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE)
{
    // Rejects an empty name, a disposition outside CREATE_NEW..TRUNCATE_EXISTING, and
    // TRUNCATE_EXISTING without write access; an empty name reports a missing path, and the other
    // cases report a bad parameter.
    if (fileName == nullptr || *fileName == 0 || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING
        || (disposition == TRUNCATE_EXISTING && (access & (GENERIC_WRITE | GENERIC_ALL)) == 0)) {
        SetLastError(fileName == nullptr || *fileName == 0 ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto const host = DevicePathToHostPath(fileName);
    if (!host)
        return INVALID_HANDLE_VALUE;
    // GENERIC_ALL is widened before the share entry is built, so the share table sees both read
    // and write.
    if (access & GENERIC_ALL)
        access |= GENERIC_READ | GENERIC_WRITE;
    bool const reading = (access & GENERIC_READ) != 0;
    bool const writing = (access & GENERIC_WRITE) != 0;
    int const accessFlags = writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    // The kernel also takes the umask off this mode: with umask 022 a read-only file gets 0444 and
    // any other new file gets 0644.
    mode_t const newMode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    bool const mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;

    int fd = -1;
    bool created = false;
    // Each round tries an exclusive create when the disposition allows one, and otherwise opens
    // what exists. A file removed between a failed create and the stat or open sends the loop
    // round again. Only creating dispositions repeat, and after 16 lost races the call fails with
    // ERROR_SHARING_VIOLATION.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        if (mayCreate) {
            fd = open(host->c_str(), accessFlags | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
            if (fd >= 0) {
                created = true;
                break;
            }
            // An existing file is an error only for CREATE_NEW; the other dispositions go on to
            // open it.
            if (errno != EEXIST || disposition == CREATE_NEW) {
                SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : OpenError(errno, *host));
                return INVALID_HANDLE_VALUE;
            }
        }
        // Open what exists. A folder opens read-only, and only when asked for.
        struct stat info {};
        if (stat(host->c_str(), &info) != 0) {
            if (errno == ENOENT && mayCreate)
                continue; // removed meanwhile: create it after all
            SetLastError(OpenError(errno, *host));
            return INVALID_HANDLE_VALUE;
        }
        if (S_ISDIR(info.st_mode)) {
            // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, read-only access and
            // OPEN_EXISTING; any other request for a folder is denied.
            if ((flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0 || writing || disposition != OPEN_EXISTING) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            fd = open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            bool const truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
            // The owner's write bit decides whether the file is writable: without it, writing or
            // truncating is denied here instead of being left to open().
            if ((writing || truncates) && (info.st_mode & S_IWUSR) == 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            fd = open(host->c_str(), accessFlags | O_CLOEXEC);
        }
        if (fd < 0 && !(errno == ENOENT && mayCreate)) {
            SetLastError(OpenError(errno, *host));
            return INVALID_HANDLE_VALUE;
        }
    }
    if (fd < 0) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    fstat(fd, &info);
    // The share table is keyed by the object that was opened, not by its name, so the key is read
    // back from the descriptor.
    FileIdentity const id { static_cast<UInt64>(info.st_dev), static_cast<UInt64>(info.st_ino) };
    ShareEntry const share { access, shareMode };
    // Sharing is checked only after the open succeeds. On a conflict, a file that this call
    // created is removed again, so a refused create leaves no new file behind.
    if (!Shares().TryAdd(id, share)) {
        close(fd);
        if (created)
            unlink(host->c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits until the share check has passed, so a refused open never empties a file
    // that another handle holds; a file just created is already empty.
    if (!created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
        DWORD const error = ErrnoToWin32Error(errno);
        close(fd);
        Shares().Remove(id, share);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    std::string deletePath = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? *host : std::string();
    HANDLE handle = InsertHandle(std::make_shared<CFileObject>(fd, id, share, std::move(deletePath)));
    // Success still sets the last error: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS
    // found an existing file, and ERROR_SUCCESS otherwise.
    SetLastError(!created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return handle;
}

namespace {

enum class IoDirection { Read, Write };

// Reads until `size` bytes or the end of the file, or writes all bytes; a
// write that makes no progress means a full disk.
BOOL TransferAll(HANDLE file, IoDirection direction, char* buffer, DWORD size, DWORD* transferred)
{
    // The count is reset first and is reported even on failure, so a caller learns how much moved
    // before an error.
    if (transferred != nullptr)
        *transferred = 0;
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    // The check uses the access the handle was opened with, not the file's permission bits.
    if (direction == IoDirection::Read ? !object->CanRead() : !object->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    BOOL result = TRUE;
    // Loops because read and write may move fewer bytes than asked for. Reading 100 bytes from a
    // 30-byte file returns TRUE with 30, while a write call that returns 0 ends as
    // ERROR_DISK_FULL.
    while (done < size) {
        ssize_t const count = direction == IoDirection::Read ? read(object->Fd(), buffer + done, size - done)
                                                             : write(object->Fd(), buffer + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0 && direction == IoDirection::Read)
            break;
        if (count <= 0) {
            SetLastError(count == 0 ? ERROR_DISK_FULL : ErrnoToWin32Error(errno));
            result = FALSE;
            break;
        }
        done += static_cast<DWORD>(count);
    }
    if (transferred != nullptr)
        *transferred = done;
    return result;
}

} // namespace

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, void*)
{
    return TransferAll(file, IoDirection::Read, static_cast<char*>(buffer), size, bytesRead);
}

BOOL WriteFile(HANDLE file, void const* buffer, DWORD size, DWORD* bytesWritten, void*)
{
    return TransferAll(file, IoDirection::Write, const_cast<char*>(static_cast<char const*>(buffer)), size,
                       bytesWritten);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    // The base is 0, the current offset from lseek, or the size from fstat; a failed lseek shows
    // up as a negative base below.
    off_t base = 0;
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(object->Fd(), 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat info {};
        if (fstat(object->Fd(), &info) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        base = info.st_size;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (base < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    Int64 target = 0;
    // The checked addition keeps a huge distance from wrapping. From a base of 10, a distance of
    // -20 gives -10, which is refused as a negative seek; positions past the end are allowed.
    if (__builtin_add_overflow(static_cast<Int64>(base), distance.QuadPart, &target) || target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    if (lseek(object->Fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    if (newPosition != nullptr)
        newPosition->QuadPart = target;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    LARGE_INTEGER move {};
    // The two 32-bit halves form one signed 64-bit distance: high 1 with low 0 gives 4294967296,
    // and high -1 with low -5 gives -5. Without a high part, the LONG is sign-extended.
    if (distanceHigh != nullptr)
        move.QuadPart = static_cast<LONGLONG>((static_cast<UInt64>(static_cast<UInt32>(*distanceHigh)) << 32)
                                              | static_cast<UInt32>(distance));
    else
        move.QuadPart = distance;
    LARGE_INTEGER position {};
    if (!SetFilePointerEx(file, move, &position, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(position.QuadPart >> 32);
    // A real position can have a low part equal to INVALID_SET_FILE_POINTER, so success clears the
    // last error, and the caller tells the two cases apart by it.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position.QuadPart);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    struct stat info {};
    if (fstat(object->Fd(), &info) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // A folder reports a size of 0.
    size->QuadPart = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(static_cast<UInt64>(size.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!object->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Cuts or extends the file to the current file position.
    off_t const position = lseek(object->Fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(object->Fd(), position) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    if (fsync(object->Fd()) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

namespace {

bool StatusOfHandle(HANDLE file, CFileStatus& status)
{
    auto object = LookupFile(file);
    return object && QueryFileStatusOfDescriptor(object->Fd(), status);
}

} // namespace

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    CFileStatus status;
    if (!StatusOfHandle(file, status))
        return FALSE;
    if (creation != nullptr)
        *creation = status.creationTime;
    if (lastAccess != nullptr)
        *lastAccess = status.lastAccessTime;
    if (lastWrite != nullptr)
        *lastWrite = status.lastWriteTime;
    return TRUE;
}

BOOL SetFileTime(HANDLE file, FILETIME const*, FILETIME const* lastAccess, FILETIME const* lastWrite)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    // Creation time cannot be set here and is ignored. A null or zero FILETIME becomes UTIME_OMIT,
    // which leaves that timestamp unchanged.
    auto toTimespec = [](FILETIME const* time) {
        timespec result {};
        if (time == nullptr || FileTimeToUInt64(*time) == 0)
            result.tv_nsec = UTIME_OMIT;
        else
            result = FileTimeToUnixTime(*time);
        return result;
    };
    // futimens takes the access time first and the modification time second.
    timespec const times[2] = { toTimespec(lastAccess), toTimespec(lastWrite) };
    if (futimens(object->Fd(), times) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information)
{
    CFileStatus status;
    if (!StatusOfHandle(file, status))
        return FALSE;
    information->dwFileAttributes = status.attributes;
    information->ftCreationTime = status.creationTime;
    information->ftLastAccessTime = status.lastAccessTime;
    information->ftLastWriteTime = status.lastWriteTime;
    // The 64-bit volume is cut to 32 bits, and the size and index are split into high and low
    // halves.
    information->dwVolumeSerialNumber = static_cast<DWORD>(status.volume);
    information->nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(status.size);
    information->nNumberOfLinks = status.linkCount;
    information->nFileIndexHigh = static_cast<DWORD>(status.fileIndex >> 32);
    information->nFileIndexLow = static_cast<DWORD>(status.fileIndex);
    return TRUE;
}

namespace {

// The permission bits a new file gets: 0666 less the process's umask, read
// once from the kernel's status of the process (asking umask() would change
// the mask for a moment under the other threads).
mode_t NewFileMode()
{
    static mode_t const mode = [] {
        // The Umask value is octal. For example, 0027 gives 0666 & ~027 = 0640; if the status
        // cannot be read, the mask stays 022 and new files get 0644. The static is set once, on
        // first use.
        mode_t mask = 022;
        int const fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char text[4096];
            ssize_t const count = read(fd, text, sizeof(text) - 1);
            close(fd);
            if (count > 0) {
                text[count] = 0;
                if (char const* line = std::strstr(text, "\nUmask:"))
                    mask = static_cast<mode_t>(std::strtoul(line + 8, nullptr, 8)) & 0777;
            }
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The host form of one name inside a folder; std::nullopt (ERROR_INVALID_NAME)
// for names that are not a single name.
std::optional<std::string> HostNameOf(LPCWSTR name)
{
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    auto host = DevicePathToHostPath(name);
    if (!host)
        return std::nullopt;
    // DevicePathToHostPath turns both '\' and '/' into '/', so a slash here means the name held a
    // separator: a\b is refused, as are "." and "..".
    if (host->find('/') != std::string::npos || *host == "." || *host == "..") {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return host;
}

} // namespace

HANDLE OpenFolderBelow(HANDLE parent, LPCWSTR name, BOOL create)
{
    auto folder = LookupFile(parent);
    if (!folder)
        return INVALID_HANDLE_VALUE;
    auto const host = HostNameOf(name);
    if (!host)
        return INVALID_HANDLE_VALUE;
    // The kernel takes the umask off 0777. An existing entry is not an error here, and openat then
    // decides whether it is a folder.
    if (create && mkdirat(folder->Fd(), host->c_str(), 0777) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // The name is resolved against the parent's descriptor, and O_NOFOLLOW keeps a link in that
    // last name from being followed.
    int const fd = openat(folder->Fd(), host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Not a folder: a link (which the kernel reports as not a folder, or
        // as a loop) keeps an error of its own; anything else has the name.
        if (errno == ENOTDIR || errno == ELOOP) {
            struct stat info {};
            bool const isLink = fstatat(folder->Fd(), host->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            SetLastError(isLink ? ERROR_CANT_RESOLVE_FILENAME : ERROR_ALREADY_EXISTS);
        } else {
            SetLastErrorFromErrno();
        }
        return INVALID_HANDLE_VALUE;
    }
    // Its mode is left unknown, so SetFileAttributesOfHandle reads it with fstat.
    return InsertHandle(std::make_shared<CFileObject>(fd, GENERIC_READ, std::nullopt));
}

HANDLE CreateFileBelow(HANDLE parent, LPCWSTR name)
{
    auto folder = LookupFile(parent);
    if (!folder)
        return INVALID_HANDLE_VALUE;
    auto const host = HostNameOf(name);
    if (!host)
        return INVALID_HANDLE_VALUE;
    // O_EXCL creates new files only: an existing name, a link included, fails with
    // ERROR_FILE_EXISTS.
    int const fd = openat(folder->Fd(), host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin32Error(errno));
        return INVALID_HANDLE_VALUE;
    }
    // NewFileMode gives 0666 less the umask, the bits the kernel gave this create, and it is
    // recorded so that attributes can later be set without an fstat.
    return InsertHandle(std::make_shared<CFileObject>(fd, GENERIC_WRITE, NewFileMode()));
}

BOOL SetFileAttributesOfHandle(HANDLE file, DWORD attributes)
{
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    mode_t current = 0;
    bool isFolder = false;
    // With a cached mode the fstat is skipped, and the object is treated as a file, not a folder.
    if (auto const known = object->KnownMode()) {
        current = *known;
    } else {
        struct stat info {};
        if (fstat(object->Fd(), &info) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        current = info.st_mode & 07777;
        isFolder = S_ISDIR(info.st_mode);
    }
    // chmod runs only when the bits change, and the new bits are cached for the next call.
    mode_t const wanted = ModeWithAttributes(current, attributes, isFolder);
    if (wanted != current) {
        if (fchmod(object->Fd(), wanted) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        object->SetKnownMode(wanted);
    }
    return TRUE;
}

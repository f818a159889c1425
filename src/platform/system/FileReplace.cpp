// Whole-file replacement through a synced temporary file and a rename.
#include "platform/system/FileReplace.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Partial writes advance the pointer and loop until every byte is out. EINTR retries the same
// write.
bool WriteAllToDescriptor(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        ssize_t const count = write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes would loop forever, so it is turned into failure with errno
        // ENOSPC.
        if (count <= 0) {
            if (count == 0)
                errno = ENOSPC;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

namespace {

void SyncFolderOf(std::string const& hostPath)
{
    // The folder is the text before the last slash. "a/b" gives "a", "/b" gives "/", and a bare
    // "b" gives ".".
    std::size_t const slash = hostPath.rfind('/');
    std::string const folder
        = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : hostPath.substr(0, slash);
    // Syncing the folder makes the rename itself durable. Failures to open or sync it are not
    // reported.
    if (int const fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}

int ReplaceHostFileContents(std::string const& hostPath, std::string_view contents, unsigned permissions)
{
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively.
    // Example: "/data/cfg" becomes something like "/data/cfg.k3Qz9a" in the same folder, so rename
    // stays on one file system.
    std::string temporary = hostPath + ".XXXXXX";
    int const fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The mode is set before any byte is written, and the data is synced before the rename. The
    // name therefore never points at unsynced or wrongly permissioned contents. The && chain stops
    // at the first failing step, leaving its errno.
    bool ok = fchmod(fd, static_cast<mode_t>(permissions)) == 0 && WriteAllToDescriptor(fd, contents.data(), contents.size())
        && fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    // A failing close still counts as a failure, because delayed write errors can surface there.
    // Its errno is kept only when nothing failed earlier.
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.c_str(), hostPath.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        // A failure with errno left at 0 is reported as EIO, so a failed replace never returns 0.
        return failure == 0 ? EIO : failure;
    }
    SyncFolderOf(hostPath);
    return 0;
}

BOOL ReplaceFileContents(LPCWSTR fileName, void const* data, std::size_t size, unsigned permissions)
{
    // A null name is treated as an empty one.
    std::optional<std::string> const hostPath = DevicePathToHostPath(fileName ? fileName : L"");
    if (!hostPath || hostPath->empty()) {
        // Only an empty host path gets ERROR_INVALID_NAME here. When DevicePathToHostPath returns
        // no path, FALSE is returned without changing the last error.
        if (hostPath)
            SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    int const error
        = ReplaceHostFileContents(*hostPath, std::string_view(static_cast<char const*>(data), size), permissions);
    if (error != 0) {
        // A missing folder on the way reads as a missing path, as for CreateFile.
        SetLastError(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32Error(error));
        return FALSE;
    }
    return TRUE;
}

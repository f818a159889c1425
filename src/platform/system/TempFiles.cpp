// Temporary names over O_EXCL and mkdir with random suffixes.
#include "platform/system/TempFiles.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Names tried before giving up (each collision is already unlikely).
constexpr int kAttempts = 100;

// Reads four bytes from getrandom; when that call fails or returns fewer bytes, the value falls
// back to rand() mixed with the process id, so callers always get a number.
UInt32 RandomNumber()
{
    UInt32 value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value)
        value = static_cast<UInt32>(std::rand()) ^ static_cast<UInt32>(getpid());
    return value;
}

// Appends the separator only when the folder is empty or does not already end in one, so "\tmp"
// and "\tmp\" both become "\tmp\", and an empty folder becomes the separator alone.
std::wstring WithSeparator(std::wstring_view folder)
{
    std::wstring out(folder);
    if (out.empty() || !IsDevicePathSeparator(out.back()))
        out += kDevicePathSeparator;
    return out;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, LPWSTR buffer)
{
    // Only an absolute TMPDIR is used; an unset, empty or relative value falls back to /tmp.
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] != '/')
        folder = "/tmp";
    std::wstring path = WithSeparator(HostPathToDevicePath(folder));
    return CopyToWideBuffer(path, buffer, bufferLength);
}

UINT GetTempFileName(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName)
{
    if (pathName == nullptr || tempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring const folder = WithSeparator(pathName);
    // At most the first three characters of the prefix are kept; a null prefix adds nothing.
    std::wstring const prefix = prefixString != nullptr ? std::wstring(prefixString).substr(0, 3) : std::wstring();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // With a caller's number, every pass through the body returns on the first attempt.
        // Otherwise the number is masked to 16 bits and 0 is skipped, which uses up an attempt.
        // Example: 0x1A2B with folder "\tmp\" and prefix "abc" gives "\tmp\abc1A2B.tmp".
        UINT number = unique != 0 ? unique : (RandomNumber() & 0xFFFF);
        if (number == 0)
            continue;
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%X.tmp", number);
        std::wstring const name = folder + prefix + digits;
        // The name must leave room for its terminator, because the copy below writes size + 1
        // characters into the caller's buffer.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        if (unique == 0) {
            auto const host = DevicePathToHostPath(name);
            if (!host)
                return 0;
            // O_EXCL makes the open fail with EEXIST when the name already exists, so creating the
            // file and reserving the name happen in one step; EEXIST just tries another number.
            int const fd = open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32Error(errno));
                return 0;
            }
            // The empty file stays on disk and holds the name; only the descriptor is released.
            close(fd);
        }
        std::wmemcpy(tempFileName, name.c_str(), name.size() + 1);
        return number;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

std::optional<std::wstring> CreateUniqueTempFolder(std::wstring_view parent, std::wstring_view prefix)
{
    std::wstring const folder = WithSeparator(parent);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        wchar_t digits[16];
        // %08X always gives eight zero-padded hex digits, for example 0xA1 becomes "000000A1".
        std::swprintf(digits, 16, L"%08X", RandomNumber());
        std::wstring const path = folder + std::wstring(prefix) + digits;
        auto const host = DevicePathToHostPath(path);
        if (!host)
            return std::nullopt;
        // mkdir fails with EEXIST on a taken name, which plays the part O_EXCL plays for files.
        if (mkdir(host->c_str(), 0700) == 0)
            return path;
        if (errno != EEXIST) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32Error(errno));
            return std::nullopt;
        }
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return std::nullopt;
}

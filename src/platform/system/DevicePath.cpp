// Device path ⇄ host path mapping over the UTF-8 codec, and full-path
// normalisation.
#include "platform/system/DevicePath.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// A name inside a path: the UTF-8 codec plus '\\' ⇄ U+F05C.
std::wstring DecodeHostName(std::string_view bytes)
{
    std::wstring const out = DecodeUtf8Lossless(bytes);
    std::wstring name;
    name.reserve(out.size());
    for (wchar_t c : out) {
        if (c == L'\\') {
            name += kHostBackslashStandIn;
        } else if (c == kHostBackslashStandIn) {
            // U+F05C spelt out in UTF-8 would read back as a '\\' byte: its
            // bytes go through the raw-byte rule so the name round-trips.
            name += EscapeByte(0xEF);
            name += EscapeByte(0x81);
            name += EscapeByte(0x9C);
        } else {
            name += c;
        }
    }
    return name;
}

// std::nullopt for a character no host byte sequence can carry.
std::optional<std::string> EncodeHostName(std::wstring_view text)
{
    // U+F05C goes back to a '\' byte, and every other character is left to the codec;
    // DevicePathToHostPath splits at both separators, so none reaches this function.
    std::wstring prepared(text);
    for (wchar_t& c : prepared) {
        if (c == kHostBackslashStandIn)
            c = L'\\';
    }
    return EncodeUtf8Lossless(prepared);
}

} // namespace

std::optional<std::string> DevicePathToHostPath(std::wstring_view devicePath)
{
    std::string out;
    out.reserve(devicePath.size());
    std::size_t start = 0;
    // The test uses <= so that a path ending in a separator still yields its empty last name, and
    // an empty path yields one empty name.
    while (start <= devicePath.size()) {
        std::size_t end = start;
        while (end < devicePath.size() && !IsDevicePathSeparator(devicePath[end]))
            ++end;
        auto name = EncodeHostName(devicePath.substr(start, end - start));
        if (!name) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        out += *name;
        if (end == devicePath.size())
            break;
        out += '/';
        start = end + 1;
    }
    return out;
}

std::wstring HostPathToDevicePath(std::string_view hostPath)
{
    std::wstring out;
    out.reserve(hostPath.size());
    std::size_t start = 0;
    while (start <= hostPath.size()) {
        std::size_t slash = hostPath.find('/', start);
        if (slash == std::string_view::npos)
            slash = hostPath.size();
        out += DecodeHostName(hostPath.substr(start, slash - start));
        if (slash == hostPath.size())
            break;
        out += kDevicePathSeparator;
        start = slash + 1;
    }
    return out;
}

std::size_t DevicePathNameStart(std::wstring_view path)
{
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsDevicePathSeparator(path[i - 1]))
            return i;
    }
    return 0;
}

std::wstring_view DevicePathFolderPart(std::wstring_view path) { return path.substr(0, DevicePathNameStart(path)); }
std::wstring_view DevicePathNamePart(std::wstring_view path) { return path.substr(DevicePathNameStart(path)); }

DWORD CopyToWideBuffer(std::wstring_view text, LPWSTR buffer, DWORD bufferLength)
{
    // A null or too-small buffer returns the size needed, one more than the length, so a caller
    // can recognise success by a result equal to the text's length, as GetFullPathName does.
    if (buffer == nullptr || text.size() + 1 > bufferLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(text.size() + 1);
    }
    std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

namespace {

std::optional<std::wstring> CurrentDirectory()
{
    std::vector<char> buffer(4096);
    // Doubles the buffer while getcwd reports ERANGE; the last size tried is 2 MiB, and past that
    // the directory counts as not found.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::wstring path = HostPathToDevicePath(buffer.data());
    // Ends in a separator, so GetFullDevicePath can append a relative path to it directly.
    if (path.empty() || path.back() != kDevicePathSeparator)
        path += kDevicePathSeparator;
    return path;
}

} // namespace

std::optional<std::wstring> GetFullDevicePath(std::wstring_view path)
{
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    std::wstring combined;
    // Only a path that starts with a separator counts as absolute; any other path is appended to
    // the current directory.
    if (!IsDevicePathSeparator(path.front())) {
        auto current = CurrentDirectory();
        if (!current)
            return std::nullopt;
        combined = *current;
    }
    combined += path;

    std::vector<std::wstring_view> parts;
    std::wstring_view rest = combined;
    // Taken before the split, because empty parts are dropped below and would no longer show the
    // separator. combined cannot be empty here, because path is not.
    bool const endsInSeparator = IsDevicePathSeparator(rest.back());
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsDevicePathSeparator(rest[end]))
            ++end;
        std::wstring_view const part = rest.substr(0, end);
        // Skips the separator after the part, or nothing at the very end.
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (part.empty() || part == L".")
            continue;
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // The result always starts at the root, and '/' comes out as '\' because every separator is
    // written anew here.
    std::wstring out(1, kDevicePathSeparator);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        if (i + 1 < parts.size() || endsInSeparator)
            out += kDevicePathSeparator;
    }
    return out;
}

DWORD GetFullPathName(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart)
{
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto const full = GetFullDevicePath(fileName);
    if (!full)
        return 0;
    DWORD const result = CopyToWideBuffer(*full, buffer, bufferLength);
    // filePart is set only on success. It points into the caller's buffer, or is null when the
    // path ends in a separator, as the root does.
    if (result == full->size() && filePart != nullptr) {
        std::size_t const nameStart = DevicePathNameStart(*full);
        *filePart = nameStart < full->size() ? buffer + nameStart : nullptr;
    }
    return result;
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPWSTR buffer)
{
    auto const current = CurrentDirectory();
    if (!current)
        return 0;
    return CopyToWideBuffer(*current, buffer, bufferLength);
}

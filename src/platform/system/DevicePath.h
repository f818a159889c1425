// Device paths and their host form.
//
// The system speaks device paths: '\' separates names ('/' is accepted too) and
// the device root "\" is the host root "/". Host names are bytes, normally
// UTF-8; they map onto wide names so that every host name survives the round
// trip: a byte that is not part of valid UTF-8 becomes U+DC80 + byte, and a '\'
// inside a host name becomes U+F05C. The file layer converts at the system-call
// boundary and nowhere else.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/Utf8.h"

#include <optional>
#include <string>
#include <string_view>

constexpr wchar_t kDevicePathSeparator = L'\\';
// Stands for a '\' byte inside a host name.
constexpr wchar_t kHostBackslashStandIn = 0xF05C;

// Host path of a device path; std::nullopt (and ERROR_INVALID_NAME as the last
// error) when a name holds a character that no host name can carry. Relative
// device paths give relative host paths.
std::optional<std::string> DevicePathToHostPath(std::wstring_view devicePath);
// Device path of a host path (never fails).
std::wstring HostPathToDevicePath(std::string_view hostPath);

inline bool IsDevicePathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// GetFullPathName: the absolute, normalised device path ("." and ".." folded,
// runs of separators collapsed, '/' turned into '\'). A relative path is taken
// against the current directory. Returns the length without terminator, or the
// buffer size needed (terminator included) when the buffer is too small, or 0
// on failure. `filePart` (may be null) receives the start of the last name, or
// null when the path ends in a separator.
DWORD GetFullPathName(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
// The same for callers holding wide strings; std::nullopt on failure.
std::optional<std::wstring> GetFullDevicePath(std::wstring_view path);

// GetCurrentDirectory: the host's current directory as a device path ending in '\'.
DWORD GetCurrentDirectory(DWORD bufferLength, LPWSTR buffer);

// Position just after the last separator (0 when there is none).
std::size_t DevicePathNameStart(std::wstring_view path);
// Folder part (up to and including the last separator) and name part.
std::wstring_view DevicePathFolderPart(std::wstring_view path);
std::wstring_view DevicePathNamePart(std::wstring_view path);

// Copies a wide text into a Windows-style output buffer: returns the length
// (without terminator) when it fits, else the size needed including the
// terminator, and leaves ERROR_INSUFFICIENT_BUFFER as the last error.
DWORD CopyToWideBuffer(std::wstring_view text, LPWSTR buffer, DWORD bufferLength);

// Temporary folder and unique names, created atomically: a name is taken by
// creating the file or folder with O_EXCL/mkdir in one step, never by "make a
// name, delete it, create it", so two takers never get the same name.
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <string>
#include <string_view>

// The system temporary folder ($TMPDIR when it is an absolute path, else /tmp)
// as a device path ending in '\'. Returns its length, or the size needed
// (terminator included) when the buffer is too small.
DWORD GetTempPath(DWORD bufferLength, LPWSTR buffer);

// Creates an empty file named <path>\<up to 3 characters of prefix><hex>.tmp
// and writes its name (at most MAX_PATH characters) to `tempFileName`. With
// `unique` not 0 that number is used and nothing is created (the platform's
// rule); 0 takes a fresh number. Returns the number used, 0 on failure.
UINT GetTempFileName(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);

// Creates a new folder <parent>\<prefix><random> (mode 0700) and returns its
// device path without a final separator; std::nullopt with the last error set.
std::optional<std::wstring> CreateUniqueTempFolder(std::wstring_view parent, std::wstring_view prefix);

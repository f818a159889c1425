// Texts of kelbra-cli's output: sizes, durations, times, attributes, and
// wide strings for the console (UTF-8).
#pragma once

#include "core/StringBase.h"
#include "platform/base/FileTime.h"
#include "platform/base/HResult.h"

#include <string>

std::string Utf8(CWideString const& text);
std::string Utf8(const wchar_t* text);
// "1.5 MiB", "312 B".
std::string SizeText(UInt64 bytes);
// "1:05:09", "4:02", "0:07".
std::string DurationText(UInt64 seconds);
// Local time "2024-06-01 12:30:05"; empty for a zero time.
std::string TimeText(FILETIME const& time);
// "D" folder, "R" read-only, "H" hidden, "S" system, "A" archive, '.' for
// each bit not set; then the POSIX permissions when the attributes carry them.
std::string AttributeText(DWORD attributes);
// The message of an HRESULT for the user (the system's text for system errors).
std::string ResultText(HRESULT result);
// A stored item path with '/' between the names.
std::string ItemPathText(CWideString path);
// A device path as the user typed it: '\' shown as '/'.
std::string DisplayPath(CWideString const& devicePath);

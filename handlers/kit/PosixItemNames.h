// Names as POSIX archives (tar, cpio, ar, disc images) store them: UTF-8 bytes
// with '/' separators, turned into the program's item paths, and the form in
// which a hard link names an earlier member.
#pragma once

#include <string>
#include <string_view>

// The item path of a stored name: '\' separators, no trailing separator.
std::wstring ItemPathFromPosixName(std::string_view name);
// The name a hard link refers to, compared without a leading "./" or trailing '/'.
std::string_view HardLinkKey(std::string_view name);

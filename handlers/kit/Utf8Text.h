// UTF-8 and wide text for names stored in archives. Bytes that are not valid
// UTF-8 become U+DC80 + byte and go back to the same byte, as host file names do,
// so that a name read from an archive is written back unchanged.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// True when every character is below 0x80.
bool IsAscii(std::wstring_view text);

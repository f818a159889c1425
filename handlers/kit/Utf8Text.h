// UTF-8 and wide text for names stored in archives, on the platform's codec:
// bytes that are not valid UTF-8 become escapes and go back to the same bytes,
// as host file names do, so that a name read from an archive is written back
// unchanged.
#pragma once

#include "platform/base/Utf8.h"

#include <string>
#include <string_view>

inline std::wstring Utf8ToWide(std::string_view text) { return DecodeUtf8Lossless(text); }
inline std::string WideToUtf8(std::wstring_view text) { return EncodeUtf8Replacing(text); }
// True when every character is below 0x80.
bool IsAscii(std::wstring_view text);

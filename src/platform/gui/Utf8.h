// UTF-8 and wide text, for what crosses to the outside in UTF-8: font names
// for fontconfig, the desktop's clipboard, files the demo writes. Both ways
// go through the platform's code-page conversion (CP_UTF8), so a byte that is
// not valid UTF-8 survives as an escape character.
#pragma once

#include <string>
#include <string_view>

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

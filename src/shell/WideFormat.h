// Wide printf with the platform's conventions: %s and %c take wide text and a
// wide character, %S and %C narrow ones, %I64d/%I64u/%I64x 64-bit integers;
// the rest as in C. (The C library's wide printf reads %s as narrow text,
// so patterns are translated before they reach it.)
#pragma once

#include <cstdarg>
#include <string>

// The whole formatted text; an empty text when the pattern cannot be used.
std::wstring FormatWideV(const wchar_t* format, va_list arguments);
std::wstring FormatWide(const wchar_t* format, ...);

// System error numbers from host errno values, and the message texts the
// system shows for them (our own table, in the user interface's language or in
// English), with a FormatMessage that also expands %1-style inserts.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <string>

using DWORD_PTR = std::uintptr_t;
using HLOCAL = void*;

// The Windows error number for a host errno value (ERROR_GEN_FAILURE for values
// without a closer match).
DWORD ErrnoToWin32Error(int errnoValue);
// Sets the last error from errno and returns it.
DWORD SetLastErrorFromErrno();

// Language identifiers the message table knows.
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_CHINESE = 0x04;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_CHINESE_SIMPLIFIED = 0x02;
constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(WORD language) { return static_cast<WORD>(language & 0x3FF); }

// FormatMessage flags.
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

// The text of a system error in the given language (0: the user's language),
// ending in a full stop and without a line break; nullptr for unknown codes.
const wchar_t* FindSystemErrorText(DWORD error, WORD languageId = 0);
// As above, with "Error N." for unknown codes.
std::wstring SystemErrorText(DWORD error, WORD languageId = 0);

// FormatMessage. Sources: FORMAT_MESSAGE_FROM_SYSTEM (the table above; the text
// ends in CR LF as on Windows) or FORMAT_MESSAGE_FROM_STRING (`source` is the
// pattern). Inserts: %1 to %99, optionally with a printf-style format between
// '!' characters (%1!d!; the default is !s!, a wide string); %0 ends the
// text; %% %n %r %t %. %! and "% " give '%', a line break, CR, tab, '.', '!'
// and a blank. `arguments` is a va_list*, or with FORMAT_MESSAGE_ARGUMENT_ARRAY
// an array of DWORD_PTR values cast to va_list*. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is taken as LPWSTR* and receives a
// LocalAlloc'ed text. Returns the length without terminator, 0 on failure.
DWORD FormatMessage(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                    DWORD size, va_list* arguments);

// Local memory of the platform (what FORMAT_MESSAGE_ALLOCATE_BUFFER returns).
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Frees and returns null (the pointer itself cannot fail here).
HLOCAL LocalFree(HLOCAL memory);

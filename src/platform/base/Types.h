// Fixed-size integer and character types of the platform layer.
//
// The system is written against Windows CE conventions, so the platform layer
// keeps the Windows type names (DWORD, ULONG, BOOL, ...) with their Windows sizes:
// ULONG and LONG are 32 bits here even though `long` is 64 bits on Linux. Wide
// characters are wchar_t, 32 bits on this platform; formats that store UTF-16
// convert at their boundary.
#pragma once

#include <cstddef>
#include <cstdint>

using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = std::int32_t;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using LPCSTR = const char*;

// A property identifier (Part of the handler and folder interfaces).
using PROPID = std::uint32_t;

#ifndef TRUE
#    define TRUE 1
#endif
#ifndef FALSE
#    define FALSE 0
#endif

// A loaded module (a program or library) and its instance handle.
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;

// A kernel object (file, event, thread, mapping, find handle, ...). The system
// layer owns what it points to; INVALID_HANDLE_VALUE marks a failed open.
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The longest path the platform's fixed buffers hold, terminator included.
constexpr std::size_t MAX_PATH = 260;

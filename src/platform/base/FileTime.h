// FILETIME: a 64-bit count of 100-nanosecond intervals since 1601-01-01 UTC,
// stored as two 32-bit halves. Conversions to calendar and Unix time live in the
// system layer; this header only packs and compares.
#pragma once

#include "platform/base/Types.h"

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

constexpr UInt64 FileTimeToUInt64(FILETIME const& time)
{
    return (UInt64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr FILETIME UInt64ToFileTime(UInt64 value)
{
    return FILETIME { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

// -1, 0 or 1, like the platform's CompareFileTime.
constexpr LONG CompareFileTime(FILETIME const* a, FILETIME const* b)
{
    UInt64 const x = FileTimeToUInt64(*a);
    UInt64 const y = FileTimeToUInt64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr UInt64 kFileTimeUnixEpoch = 116444736000000000ull;
constexpr UInt64 kFileTimeTicksPerSecond = 10000000ull;

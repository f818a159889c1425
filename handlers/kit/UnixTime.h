// Conversions between FILETIME and Unix time (seconds and nanoseconds since
// 1970-01-01 UTC), which the tar, gzip and 7z formats store.
#pragma once

#include "platform/base/FileTime.h"

#include <optional>

// Whole seconds and the nanoseconds (0..999999999) past them; times before 1970
// have negative seconds and still non-negative nanoseconds.
struct CUnixTime {
    Int64 seconds { 0 };
    UInt32 nanoseconds { 0 };
};

// The FILETIME of a Unix time, or nothing when it falls outside the FILETIME range
// (before 1601 or past year 30828).
constexpr std::optional<FILETIME> FileTimeFromUnix(Int64 seconds, UInt32 nanoseconds = 0)
{
    constexpr Int64 kEpochSeconds = Int64(kFileTimeUnixEpoch / kFileTimeTicksPerSecond);
    constexpr Int64 kMaxSeconds = Int64(UInt64(INT64_MAX) / kFileTimeTicksPerSecond) - kEpochSeconds - 1;
    if (seconds < -kEpochSeconds || seconds > kMaxSeconds || nanoseconds > 999999999u)
        return std::nullopt;
    UInt64 const ticks = UInt64(seconds + kEpochSeconds) * kFileTimeTicksPerSecond + nanoseconds / 100;
    return UInt64ToFileTime(ticks);
}

constexpr CUnixTime UnixFromFileTime(FILETIME time)
{
    UInt64 const ticks = FileTimeToUInt64(time);
    Int64 const totalSeconds = Int64(ticks / kFileTimeTicksPerSecond);
    UInt32 const rest = UInt32(ticks % kFileTimeTicksPerSecond);
    return CUnixTime { totalSeconds - Int64(kFileTimeUnixEpoch / kFileTimeTicksPerSecond), rest * 100 };
}

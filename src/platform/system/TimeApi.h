// Time: FILETIME (100-ns ticks since 1601-01-01 UTC) against Unix time and
// calendar fields (SYSTEMTIME), UTC against local time in the host's time zone,
// the current time, and a millisecond tick count.
//
// Local file times are shifted by the offset the host's zone had at that very
// instant (daylight saving included), so the same instant always gives the
// same local text whatever the season is today; differences of UTC file times
// are plain integer arithmetic and never depend on daylight saving.
#pragma once

#include "platform/base/FileTime.h"

#include <ctime>
#include <optional>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1..12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// Calendar fields of a file time; fails (ERROR_INVALID_PARAMETER) past
// year 30827 as the platform does.
BOOL FileTimeToSystemTime(FILETIME const* fileTime, SYSTEMTIME* systemTime);
// Ignores wDayOfWeek; fails for fields out of range (month 13, 30 February, ...).
BOOL SystemTimeToFileTime(SYSTEMTIME const* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(FILETIME const* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(FILETIME const* localFileTime, FILETIME* fileTime);

void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* systemTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);

// Unix time (seconds and nanoseconds) ⇄ FILETIME. Times before 1601 or past
// the FILETIME range give std::nullopt.
std::optional<FILETIME> UnixTimeToFileTime(std::timespec const& time);
std::timespec FileTimeToUnixTime(FILETIME const& fileTime);
constexpr FILETIME UnixSecondsToFileTime(Int64 seconds)
{
    return UInt64ToFileTime(static_cast<UInt64>(seconds * static_cast<Int64>(kFileTimeTicksPerSecond)
                                                + static_cast<Int64>(kFileTimeUnixEpoch)));
}

// Milliseconds since an arbitrary start (monotonic; GetTickCount wraps after
// 49.7 days like the platform's).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

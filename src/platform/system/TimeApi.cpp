// Time conversions over the C library's calendar functions (timegm,
// localtime_r, mktime), which know the host's zone and its daylight rules.
#include "platform/system/TimeApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <chrono>

namespace {

// FILETIME ticks are 100 ns, so one millisecond is 10,000 ticks.
constexpr Int64 kTicksPerMillisecond = 10000;
constexpr Int64 kTicksPerSecond = static_cast<Int64>(kFileTimeTicksPerSecond);
constexpr Int64 kEpochTicks = static_cast<Int64>(kFileTimeUnixEpoch);
// The platform refuses calendar fields past this year.
constexpr int kLastYear = 30827;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
Int64 DaysFromCivil(Int64 year, unsigned month, unsigned day)
{
    // The year is taken to start in March, so the leap day falls at its end. Dates are counted in
    // 400-year eras of 146,097 days, and 719,468 is the day count from 0000-03-01 to 1970-01-01.
    // Example for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135,080.
    // Then 4 × 146,097 + 135,080 − 719,468 = 0.
    year -= month <= 2;
    Int64 const era = (year >= 0 ? year : year - 399) / 400;
    auto const yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned const dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned const dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<Int64>(dayOfEra) - 719468;
}

// Inverse of DaysFromCivil. Subtracting 146,096 before dividing makes the era round down for days
// before 0000-03-01. Day 0 gives back 1970-01-01.
void CivilFromDays(Int64 days, Int64& year, unsigned& month, unsigned& day)
{
    days += 719468;
    Int64 const era = (days >= 0 ? days : days - 146096) / 146097;
    auto const dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned const yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned const dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned const monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<Int64>(yearOfEra) + era * 400 + (month <= 2);
}

bool IsLeap(Int64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(Int64 year, unsigned month)
{
    static constexpr unsigned kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must already be 1..12, because it indexes the table directly.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Ticks relative to the Unix epoch, as a signed count.
Int64 RelativeTicks(FILETIME const& time) { return static_cast<Int64>(FileTimeToUInt64(time)) - kEpochTicks; }

// Division that rounds toward negative infinity. For example FloorDiv(-1, 10) is -1, not 0, so
// instants before 1970 fall on the previous day with a non-negative remainder.
Int64 FloorDiv(Int64 a, Int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The offset from UTC, in seconds, that the host zone has at a Unix instant.
std::optional<long> ZoneOffsetAt(Int64 unixSeconds)
{
    std::time_t const t = static_cast<std::time_t>(unixSeconds);
    std::tm fields {};
    // tm_gmtoff is seconds east of UTC, for example +28800 for UTC+8; it already includes daylight
    // saving in effect at that instant.
    if (localtime_r(&t, &fields) == nullptr)
        return std::nullopt;
    return fields.tm_gmtoff;
}

} // namespace

BOOL FileTimeToSystemTime(FILETIME const* fileTime, SYSTEMTIME* systemTime)
{
    // A set top bit means a value above INT64_MAX, which RelativeTicks could not hold as a signed
    // count.
    if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Int64 const ticks = RelativeTicks(*fileTime);
    // For ticks of -1 (one tick before 1970), days is -1 and ticksOfDay is 863,999,999,999, that
    // is 23:59:59.999 of 1969-12-31.
    Int64 const days = FloorDiv(ticks, kTicksPerSecond * 86400);
    Int64 const ticksOfDay = ticks - days * kTicksPerSecond * 86400;
    Int64 year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    if (year > kLastYear) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Int64 const seconds = ticksOfDay / kTicksPerSecond;
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // days % 7 is negative before 1970, so adding 7 keeps the result non-negative. Day 0 gives 4
    // (Thursday) and day -1 gives 3 (Wednesday).
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    systemTime->wHour = static_cast<WORD>(seconds / 3600);
    systemTime->wMinute = static_cast<WORD>(seconds / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(seconds % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ticksOfDay % kTicksPerSecond / kTicksPerMillisecond);
    return TRUE;
}

BOOL SystemTimeToFileTime(SYSTEMTIME const* systemTime, FILETIME* fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SYSTEMTIME const& t = *systemTime;
    // Short-circuit order matters: the month is range-checked before DaysInMonth indexes its table
    // with it.
    if (t.wYear < 1601 || t.wYear > kLastYear || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1
        || t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59
        || t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Int64 const days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    Int64 const seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    Int64 const ticks = seconds * kTicksPerSecond + t.wMilliseconds * kTicksPerMillisecond + kEpochTicks;
    *fileTime = UInt64ToFileTime(static_cast<UInt64>(ticks));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(FILETIME const* fileTime, FILETIME* localFileTime)
{
    if (fileTime == nullptr || localFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Int64 const ticks = RelativeTicks(*fileTime);
    // The offset is taken at the floored Unix second of the UTC instant itself.
    auto const offset = ZoneOffsetAt(FloorDiv(ticks, kTicksPerSecond));
    if (!offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = UInt64ToFileTime(FileTimeToUInt64(*fileTime) + static_cast<UInt64>(*offset * kTicksPerSecond));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(FILETIME const* localFileTime, FILETIME* fileTime)
{
    if (localFileTime == nullptr || fileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Int64 const localTicks = RelativeTicks(*localFileTime);
    Int64 const localSeconds = FloorDiv(localTicks, kTicksPerSecond);
    // The offset depends on the instant we are looking for: try the offset at
    // the local reading taken as UTC, then correct once; this settles for every
    // time except the hour that does not exist in spring, which takes the
    // offset from before the change.
    auto offset = ZoneOffsetAt(localSeconds);
    if (!offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The corrected offset is kept only if it reproduces itself at the instant it implies.
    // Otherwise the first guess stands.
    auto const corrected = ZoneOffsetAt(localSeconds - *offset);
    if (corrected && ZoneOffsetAt(localSeconds - *corrected) == corrected)
        offset = corrected;
    *fileTime = UInt64ToFileTime(FileTimeToUInt64(*localFileTime) - static_cast<UInt64>(*offset * kTicksPerSecond));
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* fileTime)
{
    std::timespec now {};
    // CLOCK_REALTIME is the wall clock. An instant outside the FILETIME range yields a zero
    // FILETIME.
    clock_gettime(CLOCK_REALTIME, &now);
    *fileTime = UnixTimeToFileTime(now).value_or(FILETIME {});
}

void GetSystemTime(SYSTEMTIME* systemTime)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, systemTime);
}

void GetLocalTime(SYSTEMTIME* systemTime)
{
    FILETIME now, local;
    GetSystemTimeAsFileTime(&now);
    // If the zone cannot be read, the local time falls back to UTC.
    if (!FileTimeToLocalFileTime(&now, &local))
        local = now;
    FileTimeToSystemTime(&local, systemTime);
}

std::optional<FILETIME> UnixTimeToFileTime(std::timespec const& time)
{
    Int64 const seconds = static_cast<Int64>(time.tv_sec);
    // Both ends of the FILETIME range, in Unix seconds.
    constexpr Int64 kFirstSecond = -kEpochTicks / kTicksPerSecond;
    // The extra second leaves room for the up to 9,999,999 ticks that tv_nsec adds, so the sum
    // below cannot pass INT64_MAX.
    constexpr Int64 kLastSecond = (INT64_MAX - kEpochTicks) / kTicksPerSecond - 1;
    if (seconds < kFirstSecond || seconds > kLastSecond)
        return std::nullopt;
    Int64 const ticks = seconds * kTicksPerSecond + time.tv_nsec / 100 + kEpochTicks;
    // Rejects any result that still lands before 1601.
    if (ticks < 0)
        return std::nullopt;
    return UInt64ToFileTime(static_cast<UInt64>(ticks));
}

std::timespec FileTimeToUnixTime(FILETIME const& fileTime)
{
    Int64 const ticks = RelativeTicks(fileTime);
    // Flooring keeps tv_nsec non-negative before 1970: ticks -1 gives tv_sec -1 and tv_nsec
    // 999,999,900.
    Int64 const seconds = FloorDiv(ticks, kTicksPerSecond);
    std::timespec result {};
    result.tv_sec = static_cast<std::time_t>(seconds);
    result.tv_nsec = static_cast<long>((ticks - seconds * kTicksPerSecond) * 100);
    return result;
}

ULONGLONG GetTickCount64()
{
    // steady_clock never goes backwards, but its starting point is unspecified.
    auto const now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Truncating to 32 bits is what makes the count wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

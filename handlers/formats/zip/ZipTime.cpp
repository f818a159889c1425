// MS-DOS time conversions through the C library's local time.
//
// Local fields become an instant by timegm and the zone's offset as
// localtime_r reports it, not by mktime: with no TZ set, the C library's
// mktime looks the zone file up again on every call (a status query and a
// parse per item), while localtime_r reads it once.
#include "handlers/formats/zip/ZipTime.h"

#include <algorithm>
#include <ctime>

namespace Zip {

namespace {

std::optional<long> ZoneOffsetAt(std::time_t instant)
{
    std::tm parts {};
    if (!localtime_r(&instant, &parts))
        return std::nullopt;
    return parts.tm_gmtoff;
}

// The instant at which the zone's clock shows `parts`. Where the clock
// repeats an hour the later instant is taken; a time the clock skips is read
// with the offset from before the change (02:30 becomes 03:30), as mktime does.
std::optional<std::time_t> LocalFieldsToInstant(std::tm parts)
{
    std::time_t const asUtc = timegm(&parts);
    if (asUtc == std::time_t(-1))
        return std::nullopt;
    std::optional<long> const first = ZoneOffsetAt(asUtc);
    if (!first)
        return std::nullopt;
    std::optional<long> const second = ZoneOffsetAt(asUtc - *first);
    if (!second)
        return std::nullopt;
    if (*second == *first)
        return asUtc - *first;
    std::optional<long> const third = ZoneOffsetAt(asUtc - *second);
    if (!third)
        return std::nullopt;
    if (*third == *second)
        return asUtc - *second;
    // Neither offset gives these fields back: a skipped time.
    return asUtc - std::min(*first, *second);
}

}

std::optional<FILETIME> DosTimeToFileTime(UInt32 dosTime)
{
    UInt32 const date = dosTime >> 16;
    UInt32 const time = dosTime & 0xFFFF;
    std::tm parts {};
    parts.tm_year = int((date >> 9) & 0x7F) + 80;
    parts.tm_mon = int((date >> 5) & 0x0F) - 1;
    parts.tm_mday = int(date & 0x1F);
    parts.tm_hour = int((time >> 11) & 0x1F);
    parts.tm_min = int((time >> 5) & 0x3F);
    parts.tm_sec = int(time & 0x1F) * 2;
    parts.tm_isdst = -1;
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday == 0 || parts.tm_hour > 23 || parts.tm_min > 59
        || parts.tm_sec > 59)
        return std::nullopt;
    std::optional<std::time_t> const seconds = LocalFieldsToInstant(parts);
    if (!seconds)
        return std::nullopt;
    return UInt64ToFileTime(kFileTimeUnixEpoch + UInt64(Int64(*seconds)) * kFileTimeTicksPerSecond);
}

UInt32 FileTimeToDosTime(FILETIME fileTime)
{
    constexpr UInt32 kEarliest = (0u << 25) | (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    constexpr UInt32 kLatest = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    UInt64 const ticks = FileTimeToUInt64(fileTime);
    if (ticks < kFileTimeUnixEpoch)
        return kEarliest;
    // Round up to the next even second, as the field cannot hold odd ones and
    // rounding down would make the stored time older than the file.
    Int64 seconds = Int64((ticks - kFileTimeUnixEpoch + kFileTimeTicksPerSecond - 1) / kFileTimeTicksPerSecond);
    seconds += seconds & 1;
    std::time_t const value = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (!localtime_r(&value, &parts))
        return kEarliest;
    if (parts.tm_year < 80)
        return kEarliest;
    if (parts.tm_year > 80 + 127)
        return kLatest;
    UInt32 const date = (UInt32(parts.tm_year - 80) << 9) | (UInt32(parts.tm_mon + 1) << 5) | UInt32(parts.tm_mday);
    UInt32 const time = (UInt32(parts.tm_hour) << 11) | (UInt32(parts.tm_min) << 5) | UInt32(parts.tm_sec / 2);
    return (date << 16) | time;
}

}

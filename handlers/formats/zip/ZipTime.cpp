// MS-DOS time conversions through the C library's local time.
#include "handlers/formats/zip/ZipTime.h"

#include <ctime>

namespace Zip {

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
    std::time_t const seconds = std::mktime(&parts);
    if (seconds == std::time_t(-1))
        return std::nullopt;
    return UInt64ToFileTime(kFileTimeUnixEpoch + UInt64(Int64(seconds)) * kFileTimeTicksPerSecond);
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

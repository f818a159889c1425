// Time conversions: FILETIME, calendar fields, local time in zones with and
// without daylight saving.
#include "platform/system/TimeApi.h"

#include "platform/base/Win32Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets the host zone for one test and restores it afterwards.
class CZone {
public:
    // TZ is changed and tzset is called so local-time conversions use the new zone. The destructor
    // restores or unsets TZ and calls tzset again.
    explicit CZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    // wDayOfWeek is left 0. The table shows the conversion to ticks is correct with it unset, and
    // the conversion back fills it in.
    return SYSTEMTIME { year, month, 0, day, hour, minute, second, ms };
}

UInt64 Ticks(SYSTEMTIME const& fields)
{
    // If the conversion fails, the test records a failure and time stays 0.
    FILETIME time {};
    EXPECT_TRUE(SystemTimeToFileTime(&fields, &time));
    return FileTimeToUInt64(time);
}

} // namespace

TEST(Time, CalendarFieldsBothWays)
{
    struct Case {
        SYSTEMTIME fields;
        UInt64 ticks;
        WORD dayOfWeek;
    } const cases[] = {
        { Fields(1601, 1, 1, 0, 0, 0), 0, 1 },                                  // the epoch, a Monday
        { Fields(1970, 1, 1, 0, 0, 0), kFileTimeUnixEpoch, 4 },                  // a Thursday
        { Fields(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ull, 2 },      // leap day
        { Fields(2009, 3, 5, 14, 7, 9, 123), 128807356291230000ull, 4 },
        { Fields(2038, 1, 19, 3, 14, 8), 137919572480000000ull, 2 },             // past 32-bit Unix time
    };
    // Days of the week count from 0 for Sunday, so 1 is Monday. The 2009-03-05 14:07:09.123 row is
    // 128807356291230000 ticks, the same instant the Unix test below uses.
    for (auto const& c : cases) {
        EXPECT_EQ(Ticks(c.fields), c.ticks);
        FILETIME const time = UInt64ToFileTime(c.ticks);
        SYSTEMTIME back {};
        ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
        EXPECT_EQ(back.wYear, c.fields.wYear);
        EXPECT_EQ(back.wMonth, c.fields.wMonth);
        EXPECT_EQ(back.wDay, c.fields.wDay);
        EXPECT_EQ(back.wHour, c.fields.wHour);
        EXPECT_EQ(back.wMinute, c.fields.wMinute);
        EXPECT_EQ(back.wSecond, c.fields.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.fields.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(Time, InvalidFieldsAreRefused)
{
    FILETIME time {};
    for (SYSTEMTIME const& bad : { Fields(2009, 2, 29, 0, 0, 0), Fields(2009, 13, 1, 0, 0, 0),
                                   Fields(1600, 12, 31, 0, 0, 0), Fields(2009, 1, 1, 24, 0, 0) })
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &time)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    // Ticks with the top bit set cannot be turned into calendar fields.
    FILETIME const huge = UInt64ToFileTime(0x8000000000000000ull);
    SYSTEMTIME fields {};
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &fields));
}

TEST(Time, UnixTimeKeeps100NanosecondUnits)
{
    // 1236262029 s is 2009-03-05 14:07:09 UTC. 123456700 ns is 1234567 ticks, which gives
    // 128807356291230000 + 4567 = 128807356291234567.
    timespec const unix { 1236262029, 123456700 };
    auto const time = UnixTimeToFileTime(unix);
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(FileTimeToUInt64(*time), 128807356291234567ull);
    timespec const back = FileTimeToUnixTime(*time);
    EXPECT_EQ(back.tv_sec, unix.tv_sec);
    EXPECT_EQ(back.tv_nsec, unix.tv_nsec);
    // One second before the 11644473600 s that separate 1601 from 1970, so no FILETIME exists for
    // it.
    timespec const before1601 { -11644473601, 0 };
    EXPECT_FALSE(UnixTimeToFileTime(before1601).has_value());
    timespec const before1970 { -1, 500000000 };
    // -1 s plus 0.5 s is -0.5 s, which is 5,000,000 ticks before the Unix epoch.
    EXPECT_EQ(FileTimeToUInt64(*UnixTimeToFileTime(before1970)), kFileTimeUnixEpoch - 5000000);
}

TEST(Time, LocalTimeUsesTheOffsetOfThatInstant)
{
    // In 2009 the spring change is on March 29 at 02:00 local time, which is 01:00 UTC. So
    // 00:59:59 UTC still gets +1 and 01:00 UTC gets +2.
    CZone zone("CET-1CEST,M3.5.0,M10.5.0/3"); // +1 in winter, +2 in summer
    struct Case {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } const cases[] = {
        { Fields(2009, 1, 15, 12, 0, 0), Fields(2009, 1, 15, 13, 0, 0) },
        { Fields(2009, 7, 15, 12, 0, 0), Fields(2009, 7, 15, 14, 0, 0) },
        { Fields(2009, 3, 29, 0, 59, 59), Fields(2009, 3, 29, 1, 59, 59) }, // just before the spring change
        { Fields(2009, 3, 29, 1, 0, 0), Fields(2009, 3, 29, 3, 0, 0) },     // just after it
    };
    for (auto const& c : cases) {
        FILETIME utc = UInt64ToFileTime(Ticks(c.utc)), local {}, back {};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(FileTimeToUInt64(local), Ticks(c.local)) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        // Converting back must undo the offset exactly, including at the change.
        EXPECT_EQ(FileTimeToUInt64(back), FileTimeToUInt64(utc)) << "and back";
    }
}

TEST(Time, FileTimeArithmeticDoesNotDependOnDaylightSaving)
{
    SYSTEMTIME const winter = Fields(2009, 1, 15, 12, 0, 0);
    SYSTEMTIME const summer = Fields(2009, 7, 15, 12, 0, 0);
    UInt64 const difference = Ticks(summer) - Ticks(winter);
    // January 15 to July 15 is 31 + 28 + 31 + 30 + 31 + 30 = 181 days.
    EXPECT_EQ(difference, 181ull * 86400 * kFileTimeTicksPerSecond) << "whole days in UTC";
    for (const char* name : { "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "CST-8", "EST5EDT,M3.2.0,M11.1.0" }) {
        CZone zone(name);
        FILETIME a = UInt64ToFileTime(Ticks(winter)), b = UInt64ToFileTime(Ticks(summer));
        EXPECT_EQ(FileTimeToUInt64(b) - FileTimeToUInt64(a), difference) << name;
        // The offset is applied once: local minus UTC is the zone's offset at that instant.
        FILETIME local {};
        FileTimeToLocalFileTime(&a, &local);
        // This is the winter instant above in Unix seconds; tm_gmtoff is its offset in seconds in
        // the current zone.
        std::time_t const t = 1232020800; // 2009-01-15 12:00 UTC
        std::tm fields {};
        localtime_r(&t, &fields);
        // The result is cast to signed because a zone behind UTC, such as EST, gives a negative
        // offset that wraps in unsigned arithmetic.
        EXPECT_EQ(static_cast<Int64>(FileTimeToUInt64(local) - FileTimeToUInt64(a)),
                  fields.tm_gmtoff * static_cast<Int64>(kFileTimeTicksPerSecond))
            << name;
    }
}

TEST(Time, NowAgreesWithTheHostClock)
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    std::time_t const host = std::time(nullptr);
    // Ticks since the Unix epoch divided by 10^7 give seconds, which must be within 2 of time().
    Int64 const seconds = static_cast<Int64>((FileTimeToUInt64(now) - kFileTimeUnixEpoch) / kFileTimeTicksPerSecond);
    EXPECT_LE(std::llabs(seconds - static_cast<Int64>(host)), 2);
    CZone zone("CST-8");
    SYSTEMTIME utc {}, local {};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    // CST-8 is 8 hours ahead of UTC with no daylight saving, so the local hour is the UTC hour
    // plus 8, modulo 24.
    EXPECT_EQ((utc.wHour + 8) % 24, local.wHour);
}

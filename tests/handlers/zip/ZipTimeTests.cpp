// MS-DOS times of zip items against the C library's own local-time
// conversion, in zones with and without daylight saving (one with a
// half-hour change), on the days the clocks change.
#include "handlers/formats/zip/ZipTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets TZ for the life of one test and restores it afterwards.
class CZoneOverride {
public:
    explicit CZoneOverride(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CZoneOverride()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CZoneOverride(CZoneOverride const&) = delete;
    CZoneOverride& operator=(CZoneOverride const&) = delete;

private:
    std::optional<std::string> m_old;
};

UInt32 DosTime(int year, int month, int day, int hour, int minute, int second)
{
    return (UInt32(year - 1980) << 25) | (UInt32(month) << 21) | (UInt32(day) << 16) | (UInt32(hour) << 11)
        | (UInt32(minute) << 5) | UInt32(second / 2);
}

std::time_t Seconds(FILETIME time)
{
    return static_cast<std::time_t>((FileTimeToUInt64(time) - kFileTimeUnixEpoch) / kFileTimeTicksPerSecond);
}

bool ShowsFields(std::time_t instant, std::tm const& fields)
{
    std::tm shown {};
    localtime_r(&instant, &shown);
    return shown.tm_year == fields.tm_year && shown.tm_mon == fields.tm_mon && shown.tm_mday == fields.tm_mday
        && shown.tm_hour == fields.tm_hour && shown.tm_min == fields.tm_min && shown.tm_sec == fields.tm_sec;
}

TEST(ZipTime, DosTimesAreReadInTheLocalZoneLikeMktime)
{
    struct {
        const char* zone;
        int month, day; // of 2021: days when the clocks change, and one when they do not
    } const cases[] = {
        { "UTC", 6, 1 },
        { "Europe/Berlin", 3, 28 }, { "Europe/Berlin", 10, 31 }, { "Europe/Berlin", 7, 15 },
        { "America/New_York", 3, 14 }, { "America/New_York", 11, 7 },
        { "Australia/Lord_Howe", 4, 4 }, { "Australia/Lord_Howe", 10, 3 },
        { "Asia/Shanghai", 1, 1 },
    };
    for (auto const& row : cases) {
        CZoneOverride zone(row.zone);
        for (int minutes = 0; minutes < 24 * 60; minutes += 10) {
            int const hour = minutes / 60;
            int const minute = minutes % 60;
            UInt32 const dos = DosTime(2021, row.month, row.day, hour, minute, 18);
            std::optional<FILETIME> const ours = Zip::DosTimeToFileTime(dos);
            ASSERT_TRUE(ours.has_value());
            std::tm fields {};
            fields.tm_year = 121;
            fields.tm_mon = row.month - 1;
            fields.tm_mday = row.day;
            fields.tm_hour = hour;
            fields.tm_min = minute;
            fields.tm_sec = 18;
            fields.tm_isdst = -1;
            std::tm copy = fields;
            std::time_t const expected = std::mktime(&copy);
            std::time_t const got = Seconds(*ours);
            std::string const where = std::string(row.zone) + " " + std::to_string(row.month) + "/"
                + std::to_string(row.day) + " " + std::to_string(hour) + ":" + std::to_string(minute);
            if (ShowsFields(expected, fields) && got != expected) {
                // The clock shows this time twice: either instant reads back.
                EXPECT_TRUE(ShowsFields(got, fields)) << where;
                EXPECT_LE(std::abs(got - expected), 3600) << where;
            } else {
                EXPECT_EQ(got, expected) << where;
            }
            // Written back, the time is the same DOS time (times the clock skips excepted).
            if (ShowsFields(got, fields)) {
                EXPECT_EQ(Zip::FileTimeToDosTime(*ours), dos) << where;
            }
        }
    }
}

TEST(ZipTime, ImpossibleFieldsGiveNoTime)
{
    for (UInt32 const dos : { DosTime(2021, 0, 1, 0, 0, 0), DosTime(2021, 13, 1, 0, 0, 0), DosTime(2021, 1, 0, 0, 0, 0),
                              DosTime(2021, 1, 1, 24, 0, 0), DosTime(2021, 1, 1, 0, 60, 0) })
        EXPECT_FALSE(Zip::DosTimeToFileTime(dos).has_value()) << dos;
}

}

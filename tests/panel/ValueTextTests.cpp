// Item values as the panes' columns show them: numbers, sizes with units,
// attribute letters, dictionary sizes, CRC values, and dates through the
// user's pictures.
#include "core/PropValue.h"
#include "engine/contract/ItemProperty.h"
#include "panel/DateTimeText.h"
#include "panel/ValueText.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using EngineTest::Utf8;

namespace {

CPropValue UInt32Value(UInt32 value)
{
    CPropValue result;
    result = value;
    return result;
}

SYSTEMTIME Fields(int year, int month, int day, int hour, int minute, int second, int weekday)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wDayOfWeek = static_cast<WORD>(weekday);
    return time;
}

CDateNames EnglishNames()
{
    CDateNames names;
    const wchar_t* const days[] = { L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday" };
    const wchar_t* const months[] = { L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                      L"July",    L"August",   L"September", L"October", L"November", L"December" };
    for (int i = 0; i < 7; ++i) {
        names.days[i] = days[i];
        names.abbreviatedDays[i] = CWideString(days[i]).Left(3);
    }
    for (int i = 0; i < 12; ++i) {
        names.months[i] = months[i];
        names.abbreviatedMonths[i] = CWideString(months[i]).Left(3);
    }
    names.morning = L"AM";
    names.afternoon = L"PM";
    return names;
}

std::string Expand(const wchar_t* picture, SYSTEMTIME const& time)
{
    return Utf8(ExpandDatePicture(CWideString(picture), &time, EnglishNames()));
}

}

TEST(ValueText, SizesChangeUnitAtTheirBounds)
{
    struct {
        UInt64 size;
        const char* text;
    } const cases[] = {
        { 0, "0 B" },
        { 9999, "9999 B" },
        { 10000, "9 K" },
        { 12345, "12 K" },
        { 10239999, "9999 K" },
        { 10240000, "9 M" },
        { 10485759999ULL, "9999 M" },
        { 10485760000ULL, "9 G" },
        { 0xFFFFFFFFFFFFFFFFULL, "17179869183 G" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Utf8(SizeText(c.size)), c.text) << c.size;
}

TEST(ValueText, ValuesByTag)
{
    CPropValue empty;
    EXPECT_EQ(Utf8(ValueText(empty)), "");
    CPropValue text(L"名称 a");
    EXPECT_EQ(Utf8(ValueText(text)), "名称 a");
    EXPECT_EQ(Utf8(ValueText(CPropValue(true))), "1");
    EXPECT_EQ(Utf8(ValueText(CPropValue(false))), "0");
    CPropValue big;
    big = static_cast<UInt64>(18446744073709551615ULL);
    EXPECT_EQ(Utf8(ValueText(big)), "18446744073709551615");
    // Signed tags keep their sign; digits are never grouped.
    PROPVARIANT negative {};
    negative.vt = VT_I4;
    negative.lVal = -1234567;
    EXPECT_EQ(Utf8(ValueText(negative)), "-1234567");
    negative.vt = VT_I8;
    negative.hVal = -5000000000LL;
    EXPECT_EQ(Utf8(ValueText(negative)), "-5000000000");
    PROPVARIANT small {};
    small.vt = VT_UI1;
    small.bVal = 200;
    EXPECT_EQ(Utf8(ValueText(small)), "200");
    PROPVARIANT other {};
    other.vt = VT_R8;
    other.dblVal = 1.5;
    EXPECT_EQ(Utf8(ValueText(other)), "");
}

TEST(ValueText, ColumnsWithTheirOwnForms)
{
    struct {
        PROPID property;
        UInt32 value;
        const char* text;
    } const cases[] = {
        { kpidAttributes, 0x21, "RA" },
        { kpidAttributes, 0x10, "D" },
        // Every letter in its order; bits without a letter show nothing.
        { kpidAttributes, 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x800 | 0x80 | 0x10000, "RHSDACE" },
        { kpidDictionarySize, 0x800000, "8MB" },
        { kpidDictionarySize, 65536, "64KB" },
        { kpidDictionarySize, 1000, "1000" },
        { kpidDictionarySize, 0, "0MB" },
        { kpidCrc, 0x1A, "0000001A" },
        { kpidCrc, 0xDEADBEEF, "DEADBEEF" },
        // Other properties keep the plain number.
        { kpidPosition, 0x1A, "26" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Utf8(ColumnText(c.property, UInt32Value(c.value))), c.text) << c.property << " " << c.value;
    // A zero time shows an empty date; a time of another tag shows nothing.
    CPropValue zero;
    zero = FILETIME {};
    for (PROPID time : { kpidCreationTime, kpidAccessTime, kpidWriteTime }) {
        EXPECT_EQ(Utf8(ColumnText(time, zero)), "");
        EXPECT_EQ(Utf8(ColumnText(time, UInt32Value(5))), "");
    }
}

TEST(DateText, PicturesExpandLetterRuns)
{
    SYSTEMTIME const thursday = Fields(2009, 3, 5, 14, 7, 9, 4);
    struct {
        const wchar_t* picture;
        const char* text;
    } const cases[] = {
        { L"d/M/yyyy h:mm:ss tt", "5/3/2009 2:07:09 PM" },
        { L"d/M/yyyy", "5/3/2009" },
        { L"dd.MM.yy HH:mm", "05.03.09 14:07" },
        // Literal characters stay where they stand, the final dot too.
        { L"d.M.yyyy.", "5.3.2009." },
        // Quoted text is copied without its quotes, also at the very end.
        { L"yyyy'年'M'月'd'日'", "2009年3月5日" },
        { L"d 'of' MMMM", "5 of March" },
        { L"ddd dddd MMM MMMM", "Thu Thursday Mar March" },
        { L"y", "2009" },
        { L"t", "P" },
        { L"q", "1" },
        { L"gg yyyy", " 2009" },
        // Lengths that mean nothing.
        { L"ddddd yyy hhh MMMMM ss3", "??? ??? ??? ??? 093" },
        { L"qq ttt", "??? ???" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Expand(c.picture, thursday), c.text) << Utf8(CWideString(c.picture));

    // The 12-hour clock shows midnight and noon as 12.
    EXPECT_EQ(Expand(L"h tt", Fields(2009, 3, 5, 0, 0, 0, 4)), "12 AM");
    EXPECT_EQ(Expand(L"h tt", Fields(2009, 3, 5, 12, 0, 0, 4)), "12 PM");
    EXPECT_EQ(Expand(L"q", Fields(2009, 12, 31, 0, 0, 0, 4)), "4");
}

TEST(DateText, WeekNumbersFollowTheFormula)
{
    // 1 January 2006 was a Sunday: it is in week 1, and 6 January in week 2.
    EXPECT_EQ(Expand(L"w", Fields(2006, 1, 1, 0, 0, 0, 0)), "1");
    EXPECT_EQ(Expand(L"ww", Fields(2006, 1, 6, 0, 0, 0, 5)), "02");
    EXPECT_EQ(Expand(L"w", Fields(2006, 1, 5, 0, 0, 0, 4)), "1");
    // 1 January 2009 was a Thursday (4): 5 March is day 64, (64 + 4 + 1) / 7 + 1.
    EXPECT_EQ(Expand(L"w", Fields(2009, 3, 5, 0, 0, 0, 4)), "10");
    // In a leap year the days after February count one more.
    EXPECT_EQ(Expand(L"w", Fields(2008, 12, 31, 0, 0, 0, 3)), "53");
}

TEST(DateText, AnUnconvertibleTimeShowsMarks)
{
    EXPECT_EQ(Utf8(ExpandDatePicture(CWideString(L"d/MM/yyyy dddd MMM tt"), nullptr, EnglishNames())),
              "-1/-1/-001 ??? ??? ???");
}

TEST(DateText, FileTimesAreShiftedToLocalTimeOnce)
{
    // Central European time in winter: one hour ahead of UTC.
    setenv("TZ", "CET-1", 1);
    tzset();
    setenv("KELBRA_LOCALE", "en-US", 1);
    setenv("KELBRA_SHORT_DATE", "d/M/yyyy", 1);
    setenv("KELBRA_TIME_FORMAT", "h:mm:ss tt", 1);
    SYSTEMTIME utc = Fields(2009, 3, 5, 13, 7, 9, 0);
    FILETIME time {};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
    EXPECT_EQ(Utf8(DateTimeText(time, WithTime::Yes)), "5/3/2009 2:07:09 PM");
    EXPECT_EQ(Utf8(DateTimeText(time, WithTime::No)), "5/3/2009");
    CPropValue value;
    value = time;
    EXPECT_EQ(Utf8(ColumnText(kpidWriteTime, value)), "5/3/2009");
    EXPECT_EQ(Utf8(ValueText(value)), "5/3/2009");
    // 23:30 UTC is the next day locally.
    utc = Fields(2009, 3, 5, 23, 30, 0, 0);
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
    EXPECT_EQ(Utf8(DateTimeText(time, WithTime::Yes)), "6/3/2009 12:30:00 AM");
}

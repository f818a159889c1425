// Expanding date and time pictures.
#include "panel/DateTimeText.h"

#include "platform/system/Locale.h"

#include <cwchar>
#include <mutex>

namespace {

constexpr const wchar_t* kUnknown = L"???";

// A failed query gives the empty text. At most the 128-character buffer is read.
CWideString LocaleText(LCID locale, LCTYPE type)
{
    wchar_t buffer[128] = {};
    if (GetLocaleInfo(locale, type, buffer, 128) <= 0)
        return CWideString();
    return CWideString(buffer);
}

CWideString Number(int value, int digits)
{
    wchar_t text[16];
    // Only 2 and 4 digits pad with zeros: 7 with two digits gives 07, with one digit 7; -1 with
    // two digits gives -1.
    std::swprintf(text, 16, digits == 2 ? L"%02d" : digits == 4 ? L"%04d" : L"%d", value);
    return CWideString(text);
}

// 2024 and 2000 are leap years; 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// For 1 March 2024: 59 days before March, plus 1 for the day, plus one for the leap year, gives
// 61. A month outside 1..12 is read as January.
int DayOfYear(SYSTEMTIME const& time)
{
    static constexpr int kDaysBefore[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    int const month = time.wMonth >= 1 && time.wMonth <= 12 ? time.wMonth : 1;
    int day = kDaysBefore[month - 1] + time.wDay;
    if (month > 2 && IsLeapYear(time.wYear))
        ++day;
    return day;
}

// 0 for Sunday; -1 when the year cannot be converted.
int WeekdayOfFirstJanuary(int year)
{
    SYSTEMTIME first {};
    first.wYear = static_cast<WORD>(year);
    first.wMonth = 1;
    first.wDay = 1;
    FILETIME fileTime {};
    SYSTEMTIME back {};
    // The round trip through FILETIME fills wDayOfWeek, which SystemTimeToFileTime ignores on
    // input. Years the conversion rejects, such as those before 1601, give -1.
    if (!SystemTimeToFileTime(&first, &fileTime) || !FileTimeToSystemTime(&fileTime, &back))
        return -1;
    return back.wDayOfWeek;
}

// The text of a run of `count` times `letter`, or null when the letter is
// not a picture letter. An invalid time gives "???" for names and -1 for numbers.
bool ExpandRun(wchar_t letter, int count, SYSTEMTIME const* time, CDateNames const& names, CWideString& text)
{
    bool const valid = time != nullptr;
    auto numeric = [&](int value) {
        if (count > 2)
            text += kUnknown;
        else
            text += Number(valid ? value : -1, count);
    };
    auto named = [&](CWideString const& name) { text += valid ? name : CWideString(kUnknown); };
    switch (letter) {
    // wDayOfWeek is reduced modulo 7, so any value indexes one of the seven names.
    case L'd':
        if (count <= 2)
            numeric(valid ? time->wDay : 0);
        else if (count == 3)
            named(valid ? names.abbreviatedDays[time->wDayOfWeek % 7] : CWideString());
        else if (count == 4)
            named(valid ? names.days[time->wDayOfWeek % 7] : CWideString());
        else
            text += kUnknown;
        return true;
    case L'M':
        if (count <= 2)
            numeric(valid ? time->wMonth : 0);
        else if (count == 3 || count == 4) {
            // A month outside 1..12 falls back to January's name.
            int const month = valid && time->wMonth >= 1 && time->wMonth <= 12 ? time->wMonth - 1 : 0;
            named(count == 3 ? names.abbreviatedMonths[month] : names.months[month]);
        } else
            text += kUnknown;
        return true;
    case L'y':
        if (count == 1)
            text += Number(valid ? time->wYear : -1, 1);
        else if (count == 2)
            text += Number(valid ? time->wYear % 100 : -1, 2);
        else if (count == 4)
            text += Number(valid ? time->wYear : -1, 4);
        else
            text += kUnknown;
        return true;
    case L'h': {
        // This converts to the twelve-hour clock: 0 gives 12, 12 stays 12, and 13 gives 1.
        int hour = valid ? time->wHour : 0;
        if (hour > 12)
            hour -= 12;
        if (hour == 0)
            hour = 12;
        numeric(hour);
        return true;
    }
    case L'H': numeric(valid ? time->wHour : 0); return true;
    case L'm': numeric(valid ? time->wMinute : 0); return true;
    case L's': numeric(valid ? time->wSecond : 0); return true;
    case L't': {
        CWideString const designator = valid ? (time->wHour >= 12 ? names.afternoon : names.morning)
                                             : CWideString(kUnknown);
        // t writes the first character of the designator, and tt writes all of it.
        if (count == 1)
            text += designator.Left(1);
        else if (count == 2)
            text += designator;
        else
            text += kUnknown;
        return true;
    }
    case L'q':
        // The quarter comes from the month: May (5) gives 4 / 3 + 1 = 2.
        if (count == 1)
            text += Number(valid ? (time->wMonth - 1) / 3 + 1 : -1, 1);
        else
            text += kUnknown;
        return true;
    case L'w': {
        int week = -1;
        if (valid) {
            int const weekday = WeekdayOfFirstJanuary(time->wYear);
            // For example, day 10 of a year whose 1 January has weekday 3 gives (10 + 3 + 1) / 7 +
            // 1 = 3.
            if (weekday >= 0)
                week = (DayOfYear(*time) + weekday + 1) / 7 + 1;
        }
        if (count <= 2)
            text += Number(week, count);
        else
            text += kUnknown;
        return true;
    }
    // g runs are consumed and write nothing.
    case L'g': return true;
    default: return false;
    }
}

}

CDateNames SystemDateNames()
{
    LCID const locale = LOCALE_SYSTEM_DEFAULT;
    // LOCALE_NOUSEROVERRIDE takes the locale's own names, not the user's overrides.
    LCTYPE const fixed = LOCALE_NOUSEROVERRIDE;
    CDateNames names;
    for (int day = 0; day < 7; ++day) {
        // The locale numbers its day names from Monday (1) to Sunday (7).
        LCTYPE const offset = static_cast<LCTYPE>((day + 6) % 7);
        // Day 0 (Sunday) uses offset 6, the seventh locale name; day 1 (Monday) uses offset 0, the
        // first.
        names.days[day] = LocaleText(locale, (LOCALE_SDAYNAME1 + offset) | fixed);
        names.abbreviatedDays[day] = LocaleText(locale, (LOCALE_SABBREVDAYNAME1 + offset) | fixed);
    }
    for (int month = 0; month < 12; ++month) {
        names.months[month] = LocaleText(locale, (LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(month)) | fixed);
        names.abbreviatedMonths[month]
            = LocaleText(locale, (LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(month)) | fixed);
    }
    names.morning = LocaleText(locale, LOCALE_S1159 | fixed);
    names.afternoon = LocaleText(locale, LOCALE_S2359 | fixed);
    return names;
}

CWideString ExpandDatePicture(CWideString const& picture, SYSTEMTIME const* time, CDateNames const& names)
{
    CWideString text;
    int const length = picture.Length();
    int i = 0;
    while (i < length) {
        wchar_t const c = picture[i];
        if (c == L'\'') {
            // Quoted text is copied without its quotes. A quote with no closing quote takes the
            // rest of the picture, and '' writes nothing.
            int const close = picture.Find(L'\'', i + 1);
            int const end = close < 0 ? length : close;
            text += picture.Mid(i + 1, end - i - 1);
            i = close < 0 ? length : close + 1;
            continue;
        }
        int run = 1;
        // A run is the whole stretch of one repeated character, so dddd reaches ExpandRun as d
        // with count 4.
        while (i + run < length && picture[i + run] == c)
            ++run;
        if (!ExpandRun(c, run, time, names, text)) {
            // A character that is not a picture letter is copied once and the run is shortened to
            // 1, so each repeat is handled on its own: // gives //.
            text += c;
            run = 1;
        }
        i += run;
    }
    return text;
}

CWideString DateTimeText(FILETIME const& utc, WithTime withTime)
{
    FILETIME local {};
    SYSTEMTIME fields {};
    bool const valid = FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &fields);
    CWideString picture = LocaleText(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE);
    if (withTime == WithTime::Yes) {
        picture += L' ';
        picture += LocaleText(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT);
    }
    // The system locale's names never change while it stays the same locale;
    // they are read once per locale instead of once per cell.
    static std::mutex lock;
    static LCID namesLocale = 0;
    static CDateNames names;
    // The lock also covers the expansion below, because names is read after the locale check.
    std::lock_guard guard(lock);
    LCID const locale = GetSystemDefaultLCID();
    // namesLocale starts at 0, so the first call always loads the names.
    if (locale != namesLocale) {
        names = SystemDateNames();
        namesLocale = locale;
    }
    return ExpandDatePicture(picture, valid ? &fields : nullptr, names);
}

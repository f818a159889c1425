// Locale tables, the user's overrides and picture expansion.
#include "platform/system/Locale.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// One locale's built-in pictures, separators, designators and names; LocaleText and ExpandPicture
// index into it.
struct LocaleTable {
    LCID id;
    const wchar_t* shortDate;
    const wchar_t* longDate;
    const wchar_t* timeFormat;
    const wchar_t* dateSeparator;
    const wchar_t* timeSeparator;
    const wchar_t* am;
    const wchar_t* pm;
    // ExpandPicture indexes this with wDayOfWeek % 7.
    const wchar_t* days[7]; // Sunday first
    const wchar_t* abbreviatedDays[7];
    const wchar_t* months[12];
    const wchar_t* abbreviatedMonths[12];
};

constexpr LocaleTable kChinese {
    kLocaleChinesePrc, L"yyyy/M/d", L"yyyy'年'M'月'd'日'", L"H:mm:ss", L"/", L":", L"上午", L"下午",
    { L"星期日", L"星期一", L"星期二", L"星期三", L"星期四", L"星期五", L"星期六" },
    { L"周日", L"周一", L"周二", L"周三", L"周四", L"周五", L"周六" },
    { L"一月", L"二月", L"三月", L"四月", L"五月", L"六月", L"七月", L"八月", L"九月", L"十月", L"十一月", L"十二月" },
    { L"1月", L"2月", L"3月", L"4月", L"5月", L"6月", L"7月", L"8月", L"9月", L"10月", L"11月", L"12月" },
};

constexpr LocaleTable kEnglish {
    kLocaleEnglishUs, L"M/d/yyyy", L"dddd, MMMM d, yyyy", L"h:mm:ss tt", L"/", L":", L"AM", L"PM",
    { L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday" },
    { L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat" },
    { L"January", L"February", L"March", L"April", L"May", L"June", L"July", L"August", L"September",
      L"October", L"November", L"December" },
    { L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun", L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec" },
};

// Overrides longer than this are ignored: a picture is a few characters.
constexpr std::size_t kMaxOverrideLength = 80;

const LocaleTable* FindTable(LCID locale)
{
    // The two default identifiers and 0 all resolve through GetUserDefaultLCID, so with no
    // settings the Chinese table is used.
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0)
        locale = GetUserDefaultLCID();
    if (locale == kLocaleChinesePrc)
        return &kChinese;
    if (locale == kLocaleEnglishUs)
        return &kEnglish;
    // Any other locale gets no table; callers turn this into ERROR_INVALID_PARAMETER or plain
    // failure.
    return nullptr;
}

// The user's override of a picture or designator, if any.
std::optional<std::wstring> UserOverride(const char* environmentName, const wchar_t* registryName)
{
    // The environment wins over the registry. An empty or overlong variable falls through to the
    // registry.
    if (const char* value = std::getenv(environmentName); value != nullptr && *value != 0) {
        std::wstring text = DecodeUtf8Lossless(value);
        if (text.size() <= kMaxOverrideLength)
            return text;
    }
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, L"Control Panel\\International", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> result;
    wchar_t buffer[kMaxOverrideLength + 1];
    DWORD type = 0;
    // The size is given in bytes at two per character, so 81 characters allow 162 bytes.
    DWORD bytes = sizeof(buffer) / sizeof(wchar_t) * 2;
    if (RegQueryValueEx(key, registryName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS
        && type == REG_SZ && bytes >= 2) {
        std::size_t const length = bytes / 2 - 1;
        // Accepts only a non-empty value whose terminator sits exactly at the end. With 12 bytes,
        // length is 5, buffer[5] must be 0 and wcslen must also give 5, which refuses embedded
        // nulls.
        if (length > 0 && buffer[length] == 0 && std::wcslen(buffer) == length)
            result = std::wstring(buffer, length);
    }
    RegCloseKey(key);
    return result;
}

std::optional<std::wstring> LocaleText(LCID locale, LCTYPE type)
{
    LocaleTable const* table = FindTable(locale);
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // The flag is stripped from type before the switch, so it does not hide the kind of text asked
    // for.
    bool const userOverride = (type & LOCALE_NOUSEROVERRIDE) == 0;
    type &= ~LOCALE_NOUSEROVERRIDE;
    auto withOverride = [&](const char* environmentName, const wchar_t* registryName, const wchar_t* fallback) {
        if (userOverride) {
            if (auto text = UserOverride(environmentName, registryName))
                return *text;
        }
        return std::wstring(fallback);
    };
    switch (type) {
    case LOCALE_SSHORTDATE: return withOverride("KELBRA_SHORT_DATE", L"sShortDate", table->shortDate);
    case LOCALE_SLONGDATE: return withOverride("KELBRA_LONG_DATE", L"sLongDate", table->longDate);
    case LOCALE_STIMEFORMAT: return withOverride("KELBRA_TIME_FORMAT", L"sTimeFormat", table->timeFormat);
    case LOCALE_S1159: return withOverride("KELBRA_AM", L"s1159", table->am);
    case LOCALE_S2359: return withOverride("KELBRA_PM", L"s2359", table->pm);
    // Separators and names come only from the table; no override applies to them.
    case LOCALE_SDATE: return std::wstring(table->dateSeparator);
    case LOCALE_STIME: return std::wstring(table->timeSeparator);
    default: break;
    }
    // Day names are numbered from Monday; the tables start on Sunday.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
        return std::wstring(table->days[(type - LOCALE_SDAYNAME1 + 1) % 7]);
    // Day types use a Monday-first shift. The first type gives (0 + 1) % 7 = 1, which is Monday in
    // the table, and the seventh gives 7 % 7 = 0, Sunday.
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
        return std::wstring(table->abbreviatedDays[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7]);
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
        return std::wstring(table->months[type - LOCALE_SMONTHNAME1]);
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
        return std::wstring(table->abbreviatedMonths[type - LOCALE_SABBREVMONTHNAME1]);
    // Reached for a known locale with a type that none of the cases above covers.
    SetLastError(ERROR_INVALID_FLAGS);
    return std::nullopt;
}

int CopyOut(std::wstring const& text, LPWSTR buffer, int size)
{
    int const needed = static_cast<int>(text.size() + 1);
    // A size of 0 asks only for the count. "AM" needs 3, terminator included, and nothing is
    // written.
    if (size == 0)
        return needed;
    // On failure nothing is copied, so the buffer never holds a cut-off text.
    if (buffer == nullptr || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}

std::wstring Number(unsigned value, int minimumDigits)
{
    wchar_t buffer[16];
    // Zero-pads to minimumDigits: 5 with 2 gives "05", and 12 with 1 gives "12". 16 characters
    // hold any unsigned value.
    std::swprintf(buffer, 16, L"%0*u", minimumDigits, value);
    return buffer;
}

enum class PictureKind { Date, Time };

struct TimeOptions {
    bool force24Hours;
    bool noMarker;
};

// Expands a picture: quoted text is copied without its quotes ('' is one
// quote), letter runs of the picture's kind become fields, the rest is copied.
std::wstring ExpandPicture(LocaleTable const& table, std::wstring_view picture, SYSTEMTIME const& t, PictureKind kind,
                           TimeOptions options)
{
    std::wstring out;
    for (std::size_t i = 0; i < picture.size();) {
        wchar_t const c = picture[i];
        // Copies up to the closing quote, and a doubled quote inside yields one, so 'o''clock'
        // gives o'clock. A quote with no closing one copies the rest and ends the loop.
        if (c == L'\'') {
            std::size_t j = i + 1;
            while (j < picture.size()) {
                if (picture[j] == L'\'') {
                    if (j + 1 < picture.size() && picture[j + 1] == L'\'') {
                        out += L'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += picture[j++];
            }
            i = j + 1;
            continue;
        }
        std::size_t run = 1;
        // A field is the whole run of one repeated letter, so "dddd" is one field of length 4.
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        bool const dateLetter = c == L'd' || c == L'M' || c == L'y' || c == L'g';
        bool const timeLetter = c == L'h' || c == L'H' || c == L'm' || c == L's' || c == L't';
        // Letters of the other kind are copied as text, so an h in a date picture stays an h.
        if ((kind == PictureKind::Date && !dateLetter) || (kind == PictureKind::Time && !timeLetter)) {
            out.append(picture.substr(i, run));
            i += run;
            continue;
        }
        int const twoDigits = run >= 2 ? 2 : 1;
        // Gives the 12-hour value: hour 0 gives 12, 13 gives 1, and 12 stays 12.
        unsigned const hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
        switch (c) {
        case L'd':
            // d and dd are the day number. ddd is the abbreviated day name, and four or more
            // letters give the full name.
            if (run <= 2)
                out += Number(t.wDay, twoDigits);
            else
                out += (run == 3 ? table.abbreviatedDays : table.days)[t.wDayOfWeek % 7];
            break;
        case L'M':
            // A month outside 1 to 12 writes no name, keeping the index inside the table.
            if (run <= 2)
                out += Number(t.wMonth, twoDigits);
            else if (t.wMonth >= 1 && t.wMonth <= 12)
                out += (run == 3 ? table.abbreviatedMonths : table.months)[t.wMonth - 1];
            break;
        case L'y':
            // y and yy keep the last two digits, without and with padding. Three or more letters
            // give the whole year padded to four digits.
            if (run == 1)
                out += Number(t.wYear % 100, 1);
            else if (run == 2)
                out += Number(t.wYear % 100, 2);
            else
                out += Number(t.wYear, 4);
            break;
        case L'g':
            break; // eras: none in these calendars
        case L'h':
            // TIME_FORCE24HOURFORMAT turns h into the 24-hour value.
            out += Number(options.force24Hours ? t.wHour : hour12, twoDigits);
            break;
        case L'H': out += Number(t.wHour, twoDigits); break;
        case L'm': out += Number(t.wMinute, twoDigits); break;
        case L's': out += Number(t.wSecond, twoDigits); break;
        case L't':
            // Hours below 12 take the morning designator, and a single t keeps only its first
            // character.
            if (!options.noMarker && !options.force24Hours) {
                std::wstring const marker = t.wHour < 12 ? table.am : table.pm;
                out += run == 1 ? marker.substr(0, 1) : marker;
            } else {
                // Without the marker its blank goes too ("h:mm tt" → "h:mm").
                while (!out.empty() && out.back() == L' ')
                    out.pop_back();
                // Trailing blanks before the marker are already dropped. When the marker led the
                // text, out is still empty, so the run widens over the blanks after it: "tt h:mm"
                // gives "h:mm".
                while (i + run < picture.size() && picture[i + run] == L' ' && out.empty())
                    ++run;
            }
            break;
        default: break;
        }
        i += run;
    }
    return out;
}

// Drops the fields a TIME_NO* flag removes, with the separator before them.
std::wstring TrimTimePicture(std::wstring picture, DWORD flags)
{
    auto removeField = [&](wchar_t letter) {
        // Only the first run of the letter is removed.
        std::size_t const at = picture.find(letter);
        if (at == std::wstring::npos)
            return;
        std::size_t end = at;
        while (end < picture.size() && picture[end] == letter)
            ++end;
        std::size_t start = at;
        // Walks back over separators until a field letter or quote. In "h:mm:ss tt", removing s
        // also takes the colon before it and leaves "h:mm tt".
        while (start > 0 && std::wcschr(L"hHmst'", picture[start - 1]) == nullptr)
            --start;
        picture.erase(start, end - start);
    };
    // TIME_NOMINUTESORSECONDS removes the seconds as well as the minutes, so "h:mm:ss tt" becomes
    // "h tt".
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
        removeField(L's');
    if (flags & TIME_NOMINUTESORSECONDS)
        removeField(L'm');
    return picture;
}

} // namespace

LCID GetUserDefaultLCID()
{
    // Only en-US or en_US selects English. An unset variable or any other value leaves the Chinese
    // default.
    if (const char* value = std::getenv("KELBRA_LOCALE"); value != nullptr) {
        if (std::strcmp(value, "en-US") == 0 || std::strcmp(value, "en_US") == 0)
            return kLocaleEnglishUs;
    }
    return kLocaleChinesePrc;
}

LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
// The language identifier is the low 16 bits of the locale identifier.
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

int GetLocaleInfo(LCID locale, LCTYPE type, LPWSTR data, int size)
{
    auto const text = LocaleText(locale, type);
    if (!text)
        return 0;
    return CopyOut(*text, data, size);
}

namespace {

// The caller's picture, or the locale's picture of `type`.
std::optional<std::wstring> PictureOf(LCID locale, LPCWSTR format, LCTYPE type)
{
    if (format != nullptr)
        return std::wstring(format);
    return LocaleText(locale, type);
}

} // namespace

int GetDateFormat(LCID locale, DWORD flags, SYSTEMTIME const* date, LPCWSTR format, LPWSTR buffer, int size)
{
    LocaleTable const* table = FindTable(locale);
    SYSTEMTIME when;
    FILETIME check;
    // The date is checked by converting it. A conversion failure is reported as
    // ERROR_INVALID_PARAMETER before any picture is read.
    if (table == nullptr || (date != nullptr && !SystemTimeToFileTime(date, &check))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The caller's wDayOfWeek is never used; the ddd and dddd fields rely on this round trip.
    if (date != nullptr)
        FileTimeToSystemTime(&check, &when); // fills in the day of the week
    else
        GetLocalTime(&when);
    // DATE_LONGDATE picks the long picture. Any other flags, DATE_SHORTDATE included, give the
    // short one.
    auto const picture = PictureOf(locale, format, (flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE);
    if (!picture)
        return 0;
    // Date pictures ignore the time options, so the default TimeOptions is passed.
    return CopyOut(ExpandPicture(*table, *picture, when, PictureKind::Date, {}), buffer, size);
}

int GetTimeFormat(LCID locale, DWORD flags, SYSTEMTIME const* time, LPCWSTR format, LPWSTR buffer, int size)
{
    LocaleTable const* table = FindTable(locale);
    // Only the time fields are checked, since time pictures read nothing else from the SYSTEMTIME.
    if (table == nullptr || (time != nullptr && (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME when;
    if (time != nullptr)
        when = *time;
    else
        GetLocalTime(&when);
    auto const picture = PictureOf(locale, format, LOCALE_STIMEFORMAT);
    if (!picture)
        return 0;
    // TIME_NOTIMEMARKER and TIME_FORCE24HOURFORMAT both drop the designator; only the second also
    // switches h to 24-hour values.
    TimeOptions const options { (flags & TIME_FORCE24HOURFORMAT) != 0, (flags & TIME_NOTIMEMARKER) != 0 };
    // Fields removed by the TIME_NO* flags are cut from the picture before it is expanded, so
    // their separators go too.
    return CopyOut(ExpandPicture(*table, TrimTimePicture(*picture, flags), when, PictureKind::Time, options), buffer,
                   size);
}

// The user's locale: date and time pictures, day and month names, the
// morning/afternoon designators, and date and time texts built from them.
//
// Two locales are known: Chinese (PRC, 0x0804), the language of the user
// interface and the default, and English (United States, 0x0409). The
// environment variable KELBRA_LOCALE ("zh-CN" or "en-US") chooses between them.
// The user's pictures and designators can be overridden, first by the
// environment (KELBRA_SHORT_DATE, KELBRA_LONG_DATE, KELBRA_TIME_FORMAT,
// KELBRA_AM, KELBRA_PM), then by the registry values sShortDate, sLongDate,
// sTimeFormat, s1159 and s2359 under HKEY_CURRENT_USER\Control Panel\International,
// which is where the platform keeps them.
#pragma once

#include "platform/system/TimeApi.h"

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = WORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID kLocaleChinesePrc = 0x0804;
constexpr LCID kLocaleEnglishUs = 0x0409;

constexpr LCTYPE LOCALE_SDATE = 0x1D;
constexpr LCTYPE LOCALE_STIME = 0x1E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x20;
constexpr LCTYPE LOCALE_S1159 = 0x28;
constexpr LCTYPE LOCALE_S2359 = 0x29;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x2A; // Monday; ...7 is Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x31;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x38;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x44;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;

constexpr DWORD DATE_SHORTDATE = 0x1;
constexpr DWORD DATE_LONGDATE = 0x2;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
constexpr DWORD TIME_NOSECONDS = 0x2;
constexpr DWORD TIME_NOTIMEMARKER = 0x4;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();

// The locale's text for `type`, copied with its terminator; returns the count
// of characters written (terminator included), or with `size` 0 the count
// needed; 0 on failure (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS for an
// unknown type, ERROR_INVALID_PARAMETER for an unknown locale).
int GetLocaleInfo(LCID locale, LCTYPE type, LPWSTR data, int size);

// Date and time texts of a picture (or of the locale's picture when `format`
// is null). `date`/`time` null means now, local time. Return values as
// GetLocaleInfo.
int GetDateFormat(LCID locale, DWORD flags, SYSTEMTIME const* date, LPCWSTR format, LPWSTR buffer, int size);
int GetTimeFormat(LCID locale, DWORD flags, SYSTEMTIME const* time, LPCWSTR format, LPWSTR buffer, int size);

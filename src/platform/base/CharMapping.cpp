// Single-character case mapping over a C.UTF-8 locale object.
//
// The locale object is created once, on first use, and kept for the life of the
// process; the process-wide locale (setlocale) is never touched, so the mapping
// is the same whatever locale the user runs under. ASCII takes a fast path.
#include "platform/base/CharMapping.h"

#include <locale.h>
#include <wctype.h>

namespace {

// Names under which glibc and other C libraries ship a UTF-8 C locale.
constexpr const char* kLocaleNames[] = { "C.UTF-8", "C.utf8", "en_US.UTF-8" };

locale_t UnicodeLocale()
{
    static locale_t const locale = [] {
        for (const char* name : kLocaleNames) {
            if (locale_t found = newlocale(LC_CTYPE_MASK, name, locale_t {}))
                return found;
        }
        return locale_t {};
    }();
    return locale;
}

// Maps one character: ASCII letters in [first, first + 26) move by `shift`; the
// rest goes through the locale (values beyond Unicode are left alone outright).
wchar_t MapCase(wchar_t c, wchar_t first, int shift, wint_t (*map)(wint_t, locale_t))
{
    if (static_cast<UInt32>(c) < 0x80)
        return c >= first && c < first + 26 ? static_cast<wchar_t>(c + shift) : c;
    locale_t const locale = UnicodeLocale();
    if (!locale || static_cast<UInt32>(c) > 0x10FFFF)
        return c;
    return static_cast<wchar_t>(map(static_cast<wint_t>(c), locale));
}

}

wchar_t CharUpperChar(wchar_t c) { return MapCase(c, L'a', L'A' - L'a', towupper_l); }

wchar_t CharLowerChar(wchar_t c) { return MapCase(c, L'A', L'a' - L'A', towlower_l); }

// libarchive converts 7z names (UTF-16) through the current locale's multibyte
// encoding; under the "C" locale every non-ASCII name is lost. While libarchive
// runs, this guard gives the calling thread a UTF-8 character type (uselocale
// is per thread, so the rest of the program keeps its locale).
#pragma once

#include <locale.h>

class CUtf8LocaleScope {
public:
    CUtf8LocaleScope()
    {
        m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~CUtf8LocaleScope()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    CUtf8LocaleScope(CUtf8LocaleScope const&) = delete;
    CUtf8LocaleScope& operator=(CUtf8LocaleScope const&) = delete;

private:
    locale_t m_locale { static_cast<locale_t>(0) };
    locale_t m_previous { static_cast<locale_t>(0) };
};

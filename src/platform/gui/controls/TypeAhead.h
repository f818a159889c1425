// CTypeAhead: finding an item by typing the start of its name. Letters typed
// in quick succession make one prefix; a pause starts a new one. Typing the
// same single letter again means "the next item with that letter".
#pragma once

#include "platform/gui/WinDefs.h"

#include <cwctype>
#include <optional>
#include <string>

class CTypeAhead {
public:
    // Letters typed closer together than this continue one search.
    static constexpr DWORD kPauseMs = 1000;

    // Takes a typed character at a message time; true when the search should
    // move past the current item (the letter repeated) rather than start at
    // it, nothing when there is nothing to search for: a space only continues
    // a name, since on its own it is the key that selects.
    std::optional<bool> Type(wchar_t character, DWORD time)
    {
        if (time - m_time > kPauseMs)
            m_prefix.clear();
        m_time = time;
        if (character == L' ' && m_prefix.empty())
            return std::nullopt;
        bool repeat = m_prefix.size() == 1
                      && std::towupper(static_cast<wint_t>(m_prefix[0])) == std::towupper(static_cast<wint_t>(character));
        if (!repeat)
            m_prefix += character;
        return repeat || m_prefix.size() == 1;
    }

    const std::wstring& Prefix() const { return m_prefix; }

private:
    std::wstring m_prefix;
    DWORD m_time = 0;
};

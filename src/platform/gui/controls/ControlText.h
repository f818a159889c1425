// Texts between the list and tree views and their owners: the marker of a
// text the owner answers on request, copying a text into an owner's buffer,
// taking an owner's answer (never trusting it to end), and the order of names
// (ignoring case, as sorted insertion and type-ahead search compare them).
#pragma once

#include "platform/gui/CommCtrl.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

// The longest text taken from an owner; longer ones are cut.
constexpr std::size_t kMaxOwnerText = 4096;

inline bool IsCallbackText(LPCWSTR text) { return text == LPSTR_TEXTCALLBACK; }

// A text the owner handed in (null: empty); cut at kMaxOwnerText.
inline std::wstring OwnerText(LPCWSTR text)
{
    return text && !IsCallbackText(text) ? std::wstring(text, wcsnlen(text, kMaxOwnerText)) : std::wstring();
}

// The owner's answer to a display request: either written into the buffer of
// bufferSize characters the control lent, or a pointer to the owner's own text.
inline std::wstring OwnerAnswer(LPCWSTR answer, const wchar_t* buffer, std::size_t bufferSize)
{
    if (!answer || IsCallbackText(answer))
        return {};
    return std::wstring(answer, wcsnlen(answer, answer == buffer ? bufferSize : kMaxOwnerText));
}

// Copies a text into a caller's buffer of capacity characters; returns the
// number copied (without the terminator).
inline int CopyOut(const std::wstring& text, LPWSTR buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return static_cast<int>(count);
}

// Names in order ignoring case: both characters are upper-cased.
inline int CompareNames(const std::wstring& a, const std::wstring& b)
{
    std::size_t count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto x = std::towupper(static_cast<wint_t>(a[i]));
        auto y = std::towupper(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool NameStartsWith(const std::wstring& name, const std::wstring& prefix)
{
    return name.size() >= prefix.size() && CompareNames(name.substr(0, prefix.size()), prefix) == 0;
}

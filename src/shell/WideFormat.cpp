// Wide printf with the platform's conventions, on top of vswprintf.
#include "shell/WideFormat.h"

#include <cwchar>
#include <vector>

namespace {

// Output longer than this is refused rather than formatted: no message of the
// program comes near it.
constexpr std::size_t kMaxFormattedLength = 1u << 20;

// The pattern with each conversion written the way the C library reads it.
std::wstring TranslatePattern(const wchar_t* format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        out += *p;
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%') {
            out += L'%';
            continue;
        }
        // Flags, width and precision pass unchanged.
        while (*p && std::wcschr(L"-+ #0123456789.*", *p)) {
            out += *p;
            ++p;
        }
        // Size prefixes of the platform.
        enum class Width { Default, Narrow, Wide } width = Width::Default;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            out += L"ll";
            p += 3;
        } else if (*p == L'h') {
            width = Width::Narrow;
            ++p;
        } else if (*p == L'l' || *p == L'w') {
            width = Width::Wide;
            ++p;
            if (*p == L'l') { // ll
                out += L"ll";
                width = Width::Default;
                ++p;
            }
        }
        if (!*p)
            break;
        switch (*p) {
        case L's':
        case L'c':
            out += width == Width::Narrow ? L"" : L"l";
            out += *p;
            break;
        case L'S':
        case L'C':
            out += width == Width::Wide ? L"l" : L"";
            out += static_cast<wchar_t>(*p == L'S' ? L's' : L'c');
            break;
        default:
            if (width == Width::Narrow)
                out += L'h';
            else if (width == Width::Wide)
                out += L'l';
            out += *p;
            break;
        }
    }
    return out;
}

}

std::wstring FormatWideV(const wchar_t* format, va_list arguments)
{
    if (!format)
        return {};
    std::wstring const pattern = TranslatePattern(format);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, arguments);
        int const written = std::vswprintf(buffer.data(), buffer.size(), pattern.c_str(), copy);
        va_end(copy);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        // vswprintf fails both when the text does not fit and for a bad
        // pattern; past the limit it is taken as the latter.
        if (buffer.size() >= kMaxFormattedLength)
            return {};
        buffer.resize(buffer.size() * 4);
    }
}

std::wstring FormatWide(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = FormatWideV(format, arguments);
    va_end(arguments);
    return text;
}

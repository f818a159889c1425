// UTF-8 conversion through the platform's code pages.
#include "platform/gui/Utf8.h"

#include "platform/base/CodePages.h"

std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    // Passing a null buffer with size 0 only measures: the call returns the byte count needed.
    // Because the length is given explicitly, no terminator is counted and the result holds no
    // trailing null.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    // A size of 0 means the conversion failed, which leaves out as an empty string.
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    // This uses the same two passes as Utf8FromWide: it first measures in wide characters, then
    // converts into the sized buffer.
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
    return out;
}

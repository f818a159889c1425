// Narrow/wide conversion through the platform's code page functions. Each
// direction asks for the exact size first: a fixed ratio of bytes per character
// does not hold for UTF-8 (a Chinese character takes three bytes).
#include "core/StringConvert.h"

#include "core/SystemError.h"
#include "platform/base/LastError.h"

namespace {

[[noreturn]] void RaiseConversionError() { throw CSystemError(HRESULT_FROM_WIN32(GetLastError())); }

}

CWideString NarrowToWide(CNarrowString const& text, UINT codePage)
{
    CWideString result;
    if (text.IsEmpty())
        return result;
    int const needed = MultiByteToWideChar(codePage, 0, text.Ptr(), text.Length(), nullptr, 0);
    if (needed <= 0)
        RaiseConversionError();
    wchar_t* buffer = result.GetBuffer(needed);
    int const written = MultiByteToWideChar(codePage, 0, text.Ptr(), text.Length(), buffer, needed);
    if (written <= 0)
        RaiseConversionError();
    result.ReleaseBuffer(written);
    return result;
}

CNarrowString WideToNarrow(CWideString const& text, UINT codePage)
{
    CNarrowString result;
    if (text.IsEmpty())
        return result;
    char const replacement[] = { kUnmappableChar, 0 };
    int const needed = WideCharToMultiByte(codePage, 0, text.Ptr(), text.Length(), nullptr, 0, replacement, nullptr);
    if (needed <= 0)
        RaiseConversionError();
    char* buffer = result.GetBuffer(needed);
    int const written
        = WideCharToMultiByte(codePage, 0, text.Ptr(), text.Length(), buffer, needed, replacement, nullptr);
    if (written <= 0)
        RaiseConversionError();
    result.ReleaseBuffer(written);
    return result;
}

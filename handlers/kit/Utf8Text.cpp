// Text helpers of the handler libraries.
#include "handlers/kit/Utf8Text.h"

#include "platform/base/Types.h"

bool IsAscii(std::wstring_view text)
{
    for (wchar_t c : text) {
        if (static_cast<UInt32>(c) >= 0x80)
            return false;
    }
    return true;
}

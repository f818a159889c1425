// Texts of result codes and string-table patterns.
#include "panel/MessageText.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/SystemErrors.h"
#include "resources/StringTable.h"

CWideString ResultText(HRESULT result)
{
    // E_ABORT is shown as the system's cancelled text. A failed result from the Win32 facility is
    // unwrapped to its code. Any other result goes to SystemErrorText whole.
    DWORD error = static_cast<DWORD>(result);
    if (result == E_ABORT)
        error = ERROR_CANCELLED;
    else if (HRESULT_FACILITY(result) == FACILITY_WIN32 && FAILED(result))
        error = HRESULT_CODE(result);
    return CWideString(SystemErrorText(error).c_str());
}

CWideString FormatResString(UINT stringId, CWideString const& argument)
{
    CWideString const pattern = LoadResString(stringId);
    // Only the first "%s" is replaced. A pattern without one comes back unchanged, and the
    // argument is inserted as it is.
    int const place = pattern.Find(L"%s");
    if (place < 0)
        return pattern;
    return pattern.Left(place) + argument + pattern.Mid(place + 2);
}

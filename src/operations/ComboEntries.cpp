// Combo box entries.
#include "operations/ComboEntries.h"

// A failed count query (CB_ERR) is reported as 0 entries, so callers can loop from 0 to the result
// without checking for an error.
int ComboEntryCount(HWND combo)
{
    LRESULT const count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

CWideString ComboEntry(HWND combo, int index)
{
    LRESULT const length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    CWideString text;
    if (length <= 0) // also CB_ERR, which is negative
        return text;
    // The text is read into a buffer of the reported length, and the string is then cut to the
    // count CB_GETLBTEXT copied, or to empty when that copy fails.
    wchar_t* buffer = text.GetBuffer(static_cast<int>(length));
    LRESULT const copied = SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer(copied == CB_ERR ? 0 : static_cast<int>(copied));
    return text;
}

// Window texts from the string table.
#include "shell/ResourceText.h"

BOOL SetWindowTextFromResource(HWND hwnd, UINT stringId)
{
    return SetWindowText(hwnd, LoadResString(stringId).Ptr());
}

CWideString WindowTextOf(HWND hwnd)
{
    int const length = hwnd ? GetWindowTextLength(hwnd) : 0;
    CWideString text;
    if (length <= 0)
        return text;
    wchar_t* buffer = text.GetBuffer(length);
    // The buffer holds length characters, and GetWindowText gets length + 1 to leave room for the
    // terminator. The final length is the count copied, or 0 on failure.
    int const copied = GetWindowText(hwnd, buffer, length + 1);
    text.ReleaseBuffer(copied > 0 ? copied : 0);
    return text;
}

void SetControlTextsFromResource(HWND parent, std::span<const CControlText> texts)
{
    for (auto const& entry : texts) {
        // Control ids with no matching child are skipped.
        if (HWND control = GetDlgItem(parent, entry.controlId))
            SetWindowTextFromResource(control, entry.stringId);
    }
}

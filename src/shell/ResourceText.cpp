// Window texts from the string table.
#include "shell/ResourceText.h"

BOOL SetWindowTextFromResource(HWND hwnd, UINT stringId)
{
    return SetWindowText(hwnd, LoadResString(stringId).Ptr());
}

void SetControlTextsFromResource(HWND parent, std::span<const CControlText> texts)
{
    for (auto const& entry : texts) {
        if (HWND control = GetDlgItem(parent, entry.controlId))
            SetWindowTextFromResource(control, entry.stringId);
    }
}

// The dialog functions: creating and ending dialogs, their data slots and
// base units, and the helpers that read and write their controls by id.
#include "platform/gui/DialogWindow.h"
#include "platform/gui/WinUser.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

// The error reported when no template has the requested id.
constexpr DWORD kErrorResourceNameNotFound = 1814;

const CDialogTemplate* TemplateOrFail(LPCWSTR name)
{
    // String names are never found, because templates are registered only by integer id.
    const CDialogTemplate* dialog = FindDialogTemplate(name);
    if (!dialog)
        SetLastError(kErrorResourceNameNotFound);
    return dialog;
}

std::shared_ptr<CDialogWindow> DialogOf(HWND hwnd) { return WindowObjectAs<CDialogWindow>(hwnd); }

}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM param)
{
    const CDialogTemplate* dialog = TemplateOrFail(name);
    // -1 is the failure result; TemplateOrFail has already set the last error.
    return dialog ? DialogBoxIndirectParam(instance, dialog, owner, procedure, param) : -1;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE, const CDialogTemplate* dialog, HWND owner, DLGPROC procedure, LPARAM param)
{
    if (!dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Returns only after the dialog ends, with the value given to EndDialog.
    return CDialogWindow::RunModal(*dialog, owner, procedure, param);
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM param)
{
    const CDialogTemplate* dialog = TemplateOrFail(name);
    return dialog ? CreateDialogIndirectParam(instance, dialog, parent, procedure, param) : nullptr;
}

HWND CreateDialogIndirectParam(HINSTANCE, const CDialogTemplate* dialog, HWND parent, DLGPROC procedure, LPARAM param)
{
    if (!dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CDialogWindow::Create(*dialog, parent, procedure, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto self = DialogOf(dialog);
    if (!self) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // End only records the result and wakes the modal loop; RunModal destroys the window after its
    // loop returns.
    self->End(result);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto self = DialogOf(dialog);
    // Windows that are not dialogs get ordinary default processing.
    if (!self)
        return DefWindowProc(dialog, message, wParam, lParam);
    return self->WindowProc(message, wParam, lParam);
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    auto self = DialogOf(dialog);
    if (!self || !rect)
        return FALSE;
    SIZE units = self->BaseUnits();
    auto scale = [](LONG value, LONG unit, int divisor) {
        // Rounds to nearest using a 64-bit product: with an x unit of 7, 10 dialog units give (70
        // + 2) / 4 = 18 pixels; with a y unit of 15, 8 units give (120 + 4) / 8 = 15.
        return static_cast<LONG>((static_cast<long long>(value) * unit + divisor / 2) / divisor);
    };
    rect->left = scale(rect->left, units.cx, 4);
    rect->right = scale(rect->right, units.cx, 4);
    rect->top = scale(rect->top, units.cy, 8);
    rect->bottom = scale(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    SIZE units = CDialogWindow::SystemBaseUnits();
    // Width goes in the low word and height in the high word, each cut to 16 bits.
    return static_cast<LONG>(MAKELONG(static_cast<unsigned>(units.cx), static_cast<unsigned>(units.cy)));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int bufferLength)
{
    // Cleared first so the caller reads an empty string even when no control has that id.
    if (buffer && bufferLength > 0)
        buffer[0] = 0;
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(GetWindowText(control, buffer, bufferLength)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // Signed output reinterprets the bits, so 0xFFFFFFFF shows as -1.
    std::wstring text = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    wchar_t buffer[32];
    // An empty or missing control gives 0 with translated left FALSE; text beyond 31 characters
    // does not fit the buffer.
    if (!GetDlgItemText(dialog, id, buffer, 32))
        return 0;
    const wchar_t* text = buffer;
    while (std::iswspace(static_cast<wint_t>(*text)))
        ++text;
    bool negative = isSigned && *text == L'-';
    if (negative)
        ++text;
    // Needs a digit after optional leading spaces and a minus sign, and only signed parsing
    // accepts the minus.
    if (*text < L'0' || *text > L'9')
        return 0;
    unsigned long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + static_cast<unsigned>(*text - L'0');
        // Stopping at the limit keeps the sum from growing; the signed limit 0x80000000 still
        // admits -2147483648.
        if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull))
            return 0;
    }
    // Anything after the digits, trailing spaces included, rejects the text; a signed positive
    // value must fit 0x7FFFFFFF, so 2147483648 fails.
    if (*text || (isSigned && !negative && value > 0x7FFFFFFF))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negatives come back in two's complement, e.g. -5 as 0xFFFFFFFB.
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    // Reports TRUE whatever the control does with BM_SETCHECK.
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Sets every id from first to last inclusive and skips missing ids; a check id outside the
    // range clears them all, and the call always reports success.
    for (int id = first; id <= last; ++id) {
        if (HWND control = GetDlgItem(dialog, id))
            SendMessage(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

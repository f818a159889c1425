// CDialog: the modal run, the common dialog procedure and the dispatcher.
#include "shell/Dialog.h"

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal(UINT templateId, HWND parent)
{
    // The object's address travels as the creation parameter, so CommonDialogProc receives it with
    // WM_INITDIALOG; the call returns only after EndDialog, with the value passed to it.
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(templateId), parent, CommonDialogProc,
                          reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialog::CommonDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = nullptr;
    // Messages that arrive before WM_INITDIALOG find no object in the user data and answer FALSE
    // at the null check below.
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
        if (dialog)
            dialog->m_hWnd = hwnd;
    } else {
        dialog = reinterpret_cast<CDialog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    }
    if (!dialog)
        return FALSE;
    // From WM_NCDESTROY on, the window no longer points at the object and Handle() answers null,
    // so later messages do not reach the object through this window.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    return dialog->WindowProc(message, wParam, lParam);
}

INT_PTR CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
        return OnCommandRaw(wParam, lParam) ? TRUE : FALSE;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, result))
            return FALSE;
        // A dialog procedure answers only TRUE or FALSE, so the notification's own result goes
        // back to the sender through DWLP_MSGRESULT.
        SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    case WM_SIZE:
        return OnSize(wParam, lParam) ? TRUE : FALSE;
    case WM_TIMER:
        return OnTimer(wParam, lParam) ? TRUE : FALSE;
    case WM_INITMENUPOPUP:
        return OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam)) ? TRUE : FALSE;
    case WM_HOTKEY:
        return OnHotKey(wParam, lParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

bool CDialog::OnInitDialog() { return true; }

bool CDialog::OnCommandRaw(WPARAM wParam, LPARAM lParam)
{
    return OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
}

bool CDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    // Code 0 is a button click or a menu command.
    if (notifyCode == 0)
        return OnButton(id, control);
    if (id == IDOK || id == IDCANCEL)
        return OnButton(IDOK, control);
    return false;
}

bool CDialog::OnSize(WPARAM, LPARAM) { return true; }

bool CDialog::OnHelp() { return true; }

bool CDialog::OnButton(WORD id, HWND)
{
    switch (id) {
    case IDOK: return OnOK();
    case IDCANCEL: return OnCancel();
    case IDHELP: return OnHelp();
    default: return false;
    }
}

bool CDialog::OnOK()
{
    // The value given to EndDialog is what DoModal returns once the dialog closes.
    EndDialog(m_hWnd, IDOK);
    return true;
}

bool CDialog::OnCancel()
{
    EndDialog(m_hWnd, IDCANCEL);
    return true;
}

// Answering FALSE leaves DWLP_MSGRESULT untouched and lets the dialog manager handle the
// notification.
bool CDialog::OnNotify(WPARAM, LPARAM, LRESULT&) { return false; }

bool CDialog::OnTimer(WPARAM, LPARAM) { return false; }

bool CDialog::OnInitMenuPopup(HMENU, WORD, WORD) { return false; }

bool CDialog::OnHotKey(WPARAM, LPARAM) { return false; }

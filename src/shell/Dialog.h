// CDialog: a C++ object bound to one modal dialog. DoModal runs the dialog
// from its template with the common dialog procedure, which finds the object
// through the dialog's user data and hands every message to WindowProc; the
// dispatcher calls one virtual operation per message, and a dialog overrides
// the ones it needs (OnInitDialog above all).
//
// Results follow the dialog procedure's rule: a message an operation handled
// answers TRUE (WM_NOTIFY also leaves the operation's result for the sender),
// any other goes on to the dialog manager's default handling.
//
// Buttons: control 1 is OK (result 1), 2 is Cancel (result 2), 9 is Help. A
// command with a nonzero notify code from control 1 or 2 counts as OK, so a
// notification from the Cancel control ends the dialog with 1, not 2.
#pragma once

#include "platform/gui/WinUser.h"

class CDialog {
public:
    CDialog() = default;
    virtual ~CDialog();
    CDialog(CDialog const&) = delete;
    CDialog& operator=(CDialog const&) = delete;

    // Runs the dialog of template `templateId` over `parent`; answers the
    // value it ended with (1 OK, 2 Cancel, or what the dialog passed), or the
    // dialog manager's failure value when the template is missing.
    INT_PTR DoModal(UINT templateId, HWND parent);
    HWND Handle() const { return m_hWnd; }

    virtual INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool OnInitDialog();
    virtual bool OnCommand(WORD notifyCode, WORD id, HWND control);
    virtual bool OnCommandRaw(WPARAM wParam, LPARAM lParam);
    virtual bool OnSize(WPARAM wParam, LPARAM lParam);
    virtual bool OnHelp();
    virtual bool OnButton(WORD id, HWND control);
    virtual bool OnOK();
    virtual bool OnCancel();
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool OnTimer(WPARAM wParam, LPARAM lParam);
    virtual bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags);
    // The shell sends it for the hardware Back key.
    virtual bool OnHotKey(WPARAM wParam, LPARAM lParam);

    static INT_PTR CALLBACK CommonDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hWnd = nullptr;
};

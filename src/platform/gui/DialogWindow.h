// CDialogWindow: the dialog manager's state of one dialog (class "#32770")
// and its default processing (DefDlgProc). A dialog is made from a template:
// the window, its font and base units, one child control per item in
// template order (which is also the Tab order), then WM_INITDIALOG. Every
// message goes to the dialog procedure first; what it leaves (returns FALSE
// for) gets the default processing: the default push button, focus kept
// across activation, WM_NEXTDLGCTL, WM_CLOSE as Cancel, and the rest of
// DefWindowProc. A modal dialog disables its owner and runs a modal loop with
// IsDialogMessage until EndDialog; it works from any thread, also when the
// owner belongs to another thread sitting in a modal loop of its own.
//
// The dialog manager never sends DM_SETDEFID to a dialog itself: a program may
// use that number (WM_USER + 1) for a message of its own.
#pragma once

#include "platform/gui/DialogTemplate.h"
#include "platform/gui/WindowObject.h"

class CDialogWindow final : public CWindowObject {
public:
    struct CreateParams {
        const CDialogTemplate* m_template = nullptr;
        DLGPROC m_procedure = nullptr;
        HFONT m_font = nullptr;
        SIZE m_baseUnits {};
    };

    CDialogWindow(HWND hwnd, const CREATESTRUCT& create);
    ~CDialogWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static ATOM RegisterWindowClass();
    // Creates the dialog, its controls and sends WM_INITDIALOG; shows it when
    // the template says WS_VISIBLE. Null when a control cannot be made.
    static HWND Create(const CDialogTemplate& dialog, HWND parent, DLGPROC procedure, LPARAM param);
    static INT_PTR RunModal(const CDialogTemplate& dialog, HWND owner, DLGPROC procedure, LPARAM param);
    // The dialog font's base units: the average width of the Latin letters
    // and the height of a line.
    static SIZE BaseUnitsOf(HFONT font);
    // The base units of the system's dialog font: those of the Pocket PC's
    // 8-point Tahoma (5 × 13 pixels at 96 dpi), scaled to the screen, so a
    // template as wide as the device's screen fits this one, whichever face
    // stands in for Tahoma here.
    static SIZE SystemBaseUnits();

    void End(INT_PTR result);
    bool Ended() const { return m_ended; }
    INT_PTR Result() const { return m_result; }
    SIZE BaseUnits() const { return m_baseUnits; }
    int DefaultId() const { return m_defaultId; }
    void SetDefaultId(int id);
    // The control that gets the focus when the dialog does.
    void RememberFocus(HWND control);

private:
    LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);
    void RestoreFocus();
    void NextControl(WPARAM wParam, LPARAM lParam);

    HFONT m_font = nullptr;
    bool m_ownsFont = false;
    SIZE m_baseUnits {};
    int m_defaultId = IDOK;
    HWND m_lastFocus = nullptr;
    bool m_ended = false;
    INT_PTR m_result = 0;
};

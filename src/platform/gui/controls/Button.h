// CButton: the "Button" control in its kinds: push button (the default one
// drawn with a double frame), check box (two or three states, automatic or
// not), radio button (automatic radio buttons of one group uncheck each other)
// and group box. A tap, or Space, presses it: automatic kinds change their
// check, then the parent gets BN_CLICKED. Dialogs learn the kind from
// WM_GETDLGCODE (default button, radio groups).
#pragma once

#include "platform/gui/controls/Control.h"

class CButton final : public CControl {
public:
    CButton(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DWORD Kind() const;
    bool IsPush() const;
    bool IsCheck() const;
    bool IsRadio() const;
    void Click();
    void SetCheck(WPARAM state);
    void SetPushed(bool pushed);
    void Paint(HDC hdc, const RECT& client);
    void PaintMarked(HDC hdc, const RECT& client, DWORD style);
    void PaintGroup(HDC hdc, const RECT& client);
    LRESULT DialogCode() const;

    WPARAM m_check = BST_UNCHECKED;
    bool m_pushed = false;
    bool m_tracking = false;
};

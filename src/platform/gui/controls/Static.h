// CStatic: the "Static" control. A label (left, centred or right, wrapped at
// words unless SS_LEFTNOWORDWRAP; '&' marks an underlined letter unless
// SS_NOPREFIX) in the font set with WM_SETFONT, or an icon (SS_ICON: the
// template text names the icon resource, or STM_SETICON sets it). With
// SS_NOTIFY a tap sends STN_CLICKED to the parent. Colours come from the
// parent's WM_CTLCOLORSTATIC answer.
#pragma once

#include "platform/gui/controls/Control.h"

class CStatic final : public CControl {
public:
    CStatic(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC hdc, const RECT& client);
    // Tells the parent, with SS_NOTIFY.
    void NotifyIfAsked(WORD code);

    HICON m_icon = nullptr;
};

// The routing of the views' input messages.
#include "platform/gui/controls/ItemViewInput.h"

#include "platform/gui/controls/ItemViewControl.h"

bool CItemViewInput::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The point is decoded for every message, but only the pointer handlers use it.
    POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    switch (message) {
    case WM_LBUTTONDOWN:
        OnPointerDown(point, wParam);
        return true;
    case WM_MOUSEMOVE:
        OnPointerMove(point, wParam);
        return true;
    case WM_LBUTTONUP:
        OnPointerUp(point);
        return true;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // The capture went to another window: the press can no longer end here.
        if (Pressing() && reinterpret_cast<HWND>(lParam) != m_view.Window())
            DropPress();
        // False, so the view and default processing still see the message after the press is
        // dropped.
        return false;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), lParam);
        return true;
    case WM_CHAR:
        OnCharacter(static_cast<wchar_t>(wParam));
        return true;
    case WM_TIMER:
        // A timer the view does not own is passed on.
        return OnTimer(wParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Only the scroll code, from the low word, is passed on.
        OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return true;
    default:
        return false;
    }
}

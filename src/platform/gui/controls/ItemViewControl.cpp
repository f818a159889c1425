// The part of the list and tree views that is the same for both.
#include "platform/gui/controls/ItemViewControl.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WindowManager.h"

#include <algorithm>

// Notifications go to the parent given at creation, and the style starts as the created one.
CItemViewControl::CItemViewControl(const CREATESTRUCT& create)
    : m_notify(create.hwndParent)
    , m_style(static_cast<DWORD>(create.style))
{
}

// CS_GLOBALCLASS makes the class usable from any module. Registration happens while the window
// manager's lock is held.
ATOM CItemViewControl::RegisterControlClass(LPCWSTR name, WNDPROC procedure)
{
    WNDCLASS windowClass {};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return manager.RegisterClass(windowClass, true, lock);
}

HFONT CItemViewControl::Font() const
{
    // With no font set, or after WM_SETFONT with a null font, the system's normal font is used.
    return m_font ? m_font : CSystemTheme::Font(CSystemTheme::FontRole::Normal);
}

int CItemViewControl::TextHeight()
{
    // The height is measured once and cached until WM_SETFONT resets it to 0. It is at least 1.
    if (m_textHeight > 0)
        return m_textHeight;
    HWND hwnd = Window();
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, Font());
    TEXTMETRIC text {};
    GetTextMetrics(hdc, &text);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    m_textHeight = std::max<int>(1, text.tmHeight);
    return m_textHeight;
}

int CItemViewControl::TextWidth(const std::wstring& text)
{
    // Widths are not cached: each call gets a device context, selects the font, measures and
    // restores.
    HWND hwnd = Window();
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, Font());
    SIZE size {};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return size.cx;
}

LRESULT CItemViewControl::Notify(UINT code, NMHDR& header)
{
    HWND hwnd = Window();
    if (!hwnd)
        return 0;
    // The header's source, ID and code are filled in before the parent is checked. The caller's
    // other fields are kept.
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    header.code = code;
    if (!IsWindow(m_notify))
        return 0;
    return SendMessage(m_notify, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

LRESULT CItemViewControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Common messages are handled first, so a view's OnOwnMessage never sees them.
    if (OnCommonMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        OnResized();
        return 0;
    case WM_DESTROY:
        // An open label edit ends as cancelled before the view tears down, so its finish callback
        // still finds the view whole.
        m_editor.End(false);
        OnDestroyed();
        return 0;
    default:
        // An empty answer means the view does not handle the message, so default processing gets
        // it.
        if (auto answer = OnOwnMessage(message, wParam, lParam))
            return *answer;
        return DefWindowProc(Window(), message, wParam, lParam);
    }
}

bool CItemViewControl::OnCommonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND hwnd = Window();
    result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        // The views paint their background with their items, so nothing flickers.
        result = 1;
        return true;
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        // Resetting the cached height makes the next TextHeight measure the new font. A repaint
        // happens only when lParam asks for one and redrawing is not suspended.
        m_textHeight = 0;
        OnFontChanged();
        if (LOWORD(lParam) && m_redraw)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(Font());
        return true;
    case WM_SETREDRAW:
        m_redraw = wParam != 0;
        // The default handling still runs, so the window system's own redraw state follows the
        // message as well.
        DefWindowProc(hwnd, message, wParam, lParam);
        if (m_redraw)
            OnRedrawResumed();
        return true;
    case WM_STYLECHANGED:
        // Only changes to GWL_STYLE update m_style, and the view gets the old style to compare
        // with.
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            DWORD old = m_style;
            m_style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
            OnStyleChanged(old);
        }
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The flag is set before the view's hook runs, and the parent hears NM_SETFOCUS or
        // NM_KILLFOCUS after it.
        m_hasFocus = message == WM_SETFOCUS;
        OnFocusChanged();
        NMHDR header {};
        Notify(m_hasFocus ? NM_SETFOCUS : NM_KILLFOCUS, header);
        return true;
    }
    case WM_GETDLGCODE:
        // In a dialog, arrows and typed characters reach the control instead of moving the focus.
        result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_TIMER:
    case WM_VSCROLL:
    case WM_HSCROLL:
        // When there is no handler, or it declines the message (such as WM_CAPTURECHANGED or a
        // timer that is not its own), the message goes on to OnOwnMessage and then DefWindowProc.
        return m_input && m_input->OnMessage(message, wParam, lParam);
    default:
        return false;
    }
}

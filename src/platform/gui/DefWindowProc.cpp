// The default handling of messages (DefWindowProc).
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>
#include <cwchar>

namespace {

// Stores the window's text under the manager lock, a null text as empty. When the window is the
// foreground one, the foreground callback runs with the lock still held, so whatever is registered
// there learns of the new title.
void StoreText(HWND hwnd, LPCWSTR text)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.Find(hwnd, lock);
    if (!node)
        return;
    node->m_text = text ? text : L"";
    if (manager.m_foreground == hwnd && manager.m_onForegroundChanged)
        manager.m_onForegroundChanged(lock);
}

// Sets the DC's text and background colours from two system colours and answers the background's
// system brush, which the WM_CTLCOLOR sender paints with.
HBRUSH ControlColor(HDC hdc, int textColor, int backgroundColor)
{
    SetTextColor(hdc, GetSysColor(textColor));
    SetBkColor(hdc, GetSysColor(backgroundColor));
    return GetSysColorBrush(backgroundColor);
}

}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& manager = CWindowManager::Instance();
    switch (message) {
    // A name given as a resource id is not stored as text; TRUE always lets creation go on.
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
            StoreText(hwnd, create->lpszName);
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Beginning and ending the paint with nothing drawn between them only validates the window.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // The class brush is read under the lock, which is dropped before painting; with no brush the
    // answer is 0 (not erased), otherwise the client area is filled and the answer is 1.
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        {
            auto lock = manager.Lock();
            if (auto node = manager.FindLive(hwnd, lock))
                brush = node->m_class->m_background;
        }
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        // A null or zero-sized buffer gets nothing written, not even a terminator.
        if (!buffer || wParam == 0)
            return 0;
        auto lock = manager.Lock();
        auto node = manager.Find(hwnd, lock);
        // An unknown window answers an empty string and 0.
        if (!node) {
            buffer[0] = 0;
            return 0;
        }
        // Copies at most wParam - 1 characters to leave room for the terminator: text "Hello" with
        // wParam 4 gives count 3, the buffer holds "Hel" and 3 is answered.
        std::size_t count = std::min(node->m_text.size(), static_cast<std::size_t>(wParam - 1));
        std::wmemcpy(buffer, node->m_text.data(), count);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = manager.Lock();
        auto node = manager.Find(hwnd, lock);
        return node ? static_cast<LRESULT>(node->m_text.size()) : 0;
    }
    case WM_SETREDRAW: {
        auto lock = manager.Lock();
        if (auto node = manager.FindLive(hwnd, lock)) {
            // wParam 0 suspends redrawing; any other value resumes it and wakes the window's queue
            // so that pending painting is handled.
            node->m_redrawSuspended = wParam == 0;
            if (!node->m_redrawSuspended)
                manager.Wake(*node->m_queue, lock);
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!position)
            return 0;
        RECT client {};
        POINT origin {};
        {
            auto lock = manager.Lock();
            auto node = manager.FindLive(hwnd, lock);
            if (!node)
                return 0;
            client = node->m_clientRect;
            // The client rectangle is kept relative to the window: a window at left 10 with client
            // left 2 reports x = 12.
            origin = POINT { node->m_windowRect.left + client.left, node->m_windowRect.top + client.top };
        }
        // WM_MOVE goes out only when the window moved and WM_SIZE only when it was sized, always
        // with SIZE_RESTORED and the client width and height.
        if (!(position->flags & SWP_NOMOVE))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!(position->flags & SWP_NOSIZE))
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(client.right - client.left, client.bottom - client.top));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            // Keep the focus where it is when it already lies inside.
            HWND focus = GetFocus();
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCHITTEST:
        return HTCLIENT;
    // Sets the class cursor when the class has one and answers TRUE; with none, the cursor stays
    // as it is and FALSE is answered.
    case WM_SETCURSOR: {
        HCURSOR cursor = nullptr;
        {
            auto lock = manager.Lock();
            if (auto node = manager.FindLive(hwnd, lock))
                cursor = node->m_class->m_cursor;
        }
        if (cursor)
            SetCursor(cursor);
        return cursor ? TRUE : FALSE;
    }
    case WM_NCLBUTTONDOWN:
        // Only clicks on a window scroll bar are acted on; the point comes packed in lParam.
        if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
            TrackWindowScrollBar(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                                 POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    // Help travels up to the parent; a window with no parent answers 0.
    case WM_HELP: {
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        return parent ? SendMessage(parent, message, wParam, lParam) : 0;
    }
    // Edit boxes and list boxes use the window text and window background colours.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<LRESULT>(ControlColor(reinterpret_cast<HDC>(wParam), COLOR_WINDOWTEXT, COLOR_WINDOW));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        // Pocket PC dialogs and their labels are drawn on the static colour (white).
        return reinterpret_cast<LRESULT>(ControlColor(reinterpret_cast<HDC>(wParam), COLOR_STATICTEXT, COLOR_STATIC));
    case WM_CTLCOLORSCROLLBAR:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    // Every message not handled above answers 0.
    default:
        return 0;
    }
}

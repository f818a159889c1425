// CWindow: creation, the common window procedure and the message dispatcher.
#include "shell/Window.h"

#include "platform/gui/WinGdi.h"

CWindow::~CWindow() = default;

bool CWindow::Create(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance)
{
    WNDCLASS existing {};
    // Looking the class up first lets several windows share one class name without a second
    // registration, which would fail.
    if (!GetClassInfo(instance, className, &existing)) {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = CommonWindowProc;
        windowClass.hInstance = instance;
        // The system-colour convention: the colour index plus one stands for that system colour's
        // brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = className;
        if (!RegisterClass(&windowClass))
            return false;
    }
    // this travels as the creation parameter and reaches CommonWindowProc in the CREATESTRUCT of
    // WM_CREATE.
    HWND hwnd = CreateWindowEx(exStyle, className, title, style, x, y, width, height, parent, menuOrId, instance, this);
    // True only if WM_CREATE attached this object; when OnCreate refuses, WM_CREATE returns −1,
    // CreateWindowEx gives null, and WM_NCDESTROY has already cleared m_hWnd.
    return hwnd != nullptr && m_hWnd == hwnd;
}

CWindow* CWindow::FromHandle(HWND hwnd)
{
    // A window not yet attached, or already detached, has zero user data, so this gives null for
    // it.
    return reinterpret_cast<CWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK CWindow::CommonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindow* window = nullptr;
    if (message == WM_CREATE) {
        auto const* create = reinterpret_cast<CREATESTRUCT const*>(lParam);
        window = static_cast<CWindow*>(create->lpCreateParams);
        // A window created with a null creation parameter stays unattached, and all its messages
        // go to DefWindowProc.
        if (window) {
            SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
            window->m_hWnd = hwnd;
        }
    } else {
        window = FromHandle(hwnd);
    }
    if (!window)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Detached before DefWindowProc runs, so no message from here on reaches the object.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        // The handle is cleared only if the object still belongs to this window.
        if (window->m_hWnd == hwnd)
            window->m_hWnd = nullptr;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // WM_NCDESTROY has returned above, so WindowProc never sees it.
    return window->WindowProc(message, wParam, lParam);
}

LRESULT CWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Kept in a local because handlers such as OnClose can clear m_hWnd while DefWindowProc below
    // still needs the handle.
    HWND const hwnd = m_hWnd;
    switch (message) {
    case WM_CREATE:
        // Returning −1 from WM_CREATE makes the system destroy the window and CreateWindowEx fail.
        if (!OnCreate(lParam, wParam))
            return -1;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_CLOSE:
        OnClose();
        // Returned without DefWindowProc, whose own WM_CLOSE handling would destroy the window;
        // OnClose decides that instead.
        return 0;
    case WM_ERASEBKGND:
        // A nonzero result tells the system the background has been erased.
        if (OnEraseBackground(reinterpret_cast<HDC>(wParam)))
            return 1;
        break;
    case WM_COMMAND: {
        LRESULT result = 0;
        if (OnCommandRaw(wParam, lParam, result))
            return result;
        break;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, result))
            return result;
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (OnMouse(message, wParam, lParam))
            return 0;
        break;
    case WM_SIZE:
        if (OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return 0;
        break;
    case WM_PAINT:
        if (OnPaint(wParam, lParam))
            return 0;
        break;
    case WM_KEYDOWN:
        if (OnKeyDown(static_cast<UINT>(wParam), lParam))
            return 0;
        break;
    case WM_VSCROLL:
        // The position is the high word of wParam read as a signed 16-bit value.
        if (OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)))
            return 0;
        break;
    case WM_SETTINGCHANGE:
        if (OnSettingChange(wParam, lParam))
            return 0;
        break;
    case WM_TIMER:
        if (OnTimer(static_cast<UINT_PTR>(wParam), lParam))
            return 0;
        break;
    case WM_EXITMENULOOP:
        if (OnMenuLoopEnd(wParam))
            return 0;
        break;
    case WM_INITMENUPOPUP:
        if (OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), lParam))
            return 0;
        break;
    default:
        break;
    }
    // Every message a handler declines by returning false, and every message without a case, ends
    // here.
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool CWindow::OnCreate(LPARAM, WPARAM) { return true; }

bool CWindow::OnCommand(WORD, WORD, HWND) { return false; }

bool CWindow::OnCommandRaw(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    (void)result;
    // The high word of wParam is the notification code and the low word the control or menu ID;
    // result stays 0, which WM_COMMAND then returns when handled.
    return OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
}

bool CWindow::OnMouse(UINT, WPARAM, LPARAM) { return false; }

bool CWindow::OnSize(UINT, int, int) { return false; }

bool CWindow::OnNotify(WPARAM, LPARAM, LRESULT&) { return false; }

// Destroying any window that keeps this default ends the message loop.
void CWindow::OnDestroy() { PostQuitMessage(0); }

void CWindow::OnClose()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    // Cleared after DestroyWindow, although WM_NCDESTROY has normally cleared it already.
    m_hWnd = nullptr;
}

bool CWindow::OnPaint(WPARAM, LPARAM) { return false; }

bool CWindow::OnKeyDown(UINT, LPARAM) { return false; }

bool CWindow::OnEraseBackground(HDC) { return false; }

bool CWindow::OnVScroll(int, int, HWND) { return false; }

bool CWindow::OnSettingChange(WPARAM, LPARAM) { return false; }

bool CWindow::OnTimer(UINT_PTR, LPARAM) { return false; }

bool CWindow::OnMenuLoopEnd(WPARAM) { return false; }

bool CWindow::OnInitMenuPopup(HMENU, LPARAM) { return false; }

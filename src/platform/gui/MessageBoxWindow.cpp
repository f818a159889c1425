// The message box window, its buttons and its modal run.
#include "platform/gui/MessageBoxWindow.h"

#include "platform/gui/Display.h"
#include "platform/gui/ModalLoop.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowManager.h"

#include <algorithm>

namespace {

// The button texts of the system, in the language the program speaks.
LPCWSTR ButtonText(int id)
{
    switch (id) {
    case IDOK:
        return L"确定";
    case IDCANCEL:
        return L"取消";
    case IDYES:
        return L"是";
    case IDNO:
        return L"否";
    case IDABORT:
        return L"中止";
    case IDRETRY:
        return L"重试";
    case IDIGNORE:
        return L"忽略";
    default:
        return L"";
    }
}

std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { IDOK, IDCANCEL };
    case MB_ABORTRETRYIGNORE:
        return { IDABORT, IDRETRY, IDIGNORE };
    case MB_YESNOCANCEL:
        return { IDYES, IDNO, IDCANCEL };
    case MB_YESNO:
        return { IDYES, IDNO };
    case MB_RETRYCANCEL:
        return { IDRETRY, IDCANCEL };
    default:
        return { IDOK };
    }
}

CMessageBoxWindow* FromWindow(HWND hwnd)
{
    return reinterpret_cast<CMessageBoxWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

constexpr int kMaxButtons = 3;

}

CMessageBoxWindow::CMessageBoxWindow(std::wstring text, std::wstring caption, UINT type)
    : m_text(std::move(text))
    , m_caption(std::move(caption))
    , m_type(type)
    , m_buttons(ButtonsOf(type))
{
    int wanted = static_cast<int>((type & MB_DEFMASK) >> 8);
    m_default = std::clamp(wanted, 0, static_cast<int>(m_buttons.size()) - 1);
}

void CMessageBoxWindow::RegisterClasses()
{
    static bool const registered = [] {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        WNDCLASS box {};
        box.lpfnWndProc = BoxProc;
        box.lpszClassName = kClassName;
        box.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        manager.RegisterClass(box, true, lock);
        WNDCLASS button {};
        button.lpfnWndProc = ButtonProc;
        button.lpszClassName = kButtonClassName;
        manager.RegisterClass(button, true, lock);
        return true;
    }();
    (void)registered;
}

void CMessageBoxWindow::Create(HWND owner)
{
    RegisterClasses();
    RECT area = CDisplay::Instance().AreaAboveSoftKeys();
    int margin = CSystemTheme::Scale(8);
    int padding = CSystemTheme::Scale(10);
    int iconSize = (m_type & MB_ICONMASK) ? CSystemTheme::Scale(32) : 0;
    int width = static_cast<int>(area.right - area.left) - 2 * margin;
    int textLeft = padding + (iconSize ? iconSize + padding : 0);
    int textWidth = width - textLeft - padding;

    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Normal));
    RECT measure { 0, 0, textWidth, 0 };
    DrawText(hdc, m_text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    DeleteDC(hdc);
    int maxTextHeight = static_cast<int>(area.bottom - area.top) / 2;
    int textHeight = std::min(std::max<int>(measure.bottom, iconSize), maxTextHeight);
    int buttonHeight = CSystemTheme::Scale(26);
    int height = padding + textHeight + padding + buttonHeight + padding;
    int left = area.left + margin;
    int top = area.top + (static_cast<int>(area.bottom - area.top) - height) / 2;

    m_iconRect = RECT { padding, padding, padding + iconSize, padding + iconSize };
    m_textRect = RECT { textLeft, padding, textLeft + textWidth, padding + textHeight };
    m_window = CreateWindowEx(WS_EX_TOPMOST, kClassName, m_caption.c_str(), WS_POPUP | WS_BORDER, left, top, width,
                              height, owner, nullptr, nullptr, nullptr);
    if (!m_window)
        return;
    SetWindowLongPtr(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    int count = static_cast<int>(m_buttons.size());
    int buttonWidth = CSystemTheme::Scale(64);
    int gap = CSystemTheme::Scale(8);
    int rowWidth = count * buttonWidth + (count - 1) * gap;
    int x = (width - 2 - rowWidth) / 2;
    int y = height - 2 - padding - buttonHeight;
    for (int i = 0; i < count && i < kMaxButtons; ++i) {
        int id = m_buttons[static_cast<std::size_t>(i)];
        CreateWindowEx(0, kButtonClassName, ButtonText(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                       x + i * (buttonWidth + gap), y, buttonWidth, buttonHeight, m_window,
                       reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
}

int CMessageBoxWindow::Run(HWND owner)
{
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    bool disabledOwner = root && IsWindowEnabled(root);
    if (disabledOwner)
        EnableWindow(root, FALSE);
    Create(root);
    if (!m_window) {
        if (disabledOwner)
            EnableWindow(root, TRUE);
        return 0;
    }
    ShowWindow(m_window, SW_SHOW);
    SetFocus(GetDlgItem(m_window, m_buttons[static_cast<std::size_t>(m_default)]));
    RunModalLoop([&] { return m_answer != 0 || !IsWindow(m_window); });
    // The owner comes back before the box goes, so it takes the activation.
    if (disabledOwner)
        EnableWindow(root, TRUE);
    if (IsWindow(m_window))
        DestroyWindow(m_window);
    return m_answer ? m_answer : (std::find(m_buttons.begin(), m_buttons.end(), IDCANCEL) != m_buttons.end() ? IDCANCEL : IDOK);
}

void CMessageBoxWindow::Finish(int answer)
{
    if (std::find(m_buttons.begin(), m_buttons.end(), answer) != m_buttons.end())
        m_answer = answer;
}

void CMessageBoxWindow::MoveFocus(int direction)
{
    HWND focus = GetFocus();
    int current = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (GetDlgItem(m_window, m_buttons[i]) == focus)
            current = static_cast<int>(i);
    }
    int count = static_cast<int>(m_buttons.size());
    int next = (current + direction + count) % count;
    SetFocus(GetDlgItem(m_window, m_buttons[static_cast<std::size_t>(next)]));
}

bool CMessageBoxWindow::HandleKey(UINT key)
{
    switch (key) {
    case VK_LEFT:
    case VK_UP:
        MoveFocus(-1);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_TAB:
        MoveFocus(1);
        return true;
    case VK_RETURN:
    case VK_SPACE: {
        int id = GetDlgCtrlID(GetFocus());
        Finish(id ? id : m_buttons[static_cast<std::size_t>(m_default)]);
        return true;
    }
    case VK_ESCAPE:
        if (std::find(m_buttons.begin(), m_buttons.end(), IDCANCEL) != m_buttons.end())
            Finish(IDCANCEL);
        else if (m_buttons.size() == 1)
            Finish(m_buttons[0]);
        return true;
    default:
        return false;
    }
}

void CMessageBoxWindow::DrawIcon(HDC hdc, const RECT& rect)
{
    UINT kind = m_type & MB_ICONMASK;
    if (!kind)
        return;
    COLORREF color = RGB(36, 96, 180);
    LPCWSTR glyph = L"i";
    if (kind == MB_ICONQUESTION) {
        glyph = L"?";
    } else if (kind == MB_ICONWARNING) {
        color = RGB(230, 160, 0);
        glyph = L"!";
    } else if (kind == MB_ICONERROR) {
        color = RGB(200, 30, 30);
        glyph = L"×";
    }
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Ellipse(hdc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Title));
    RECT text = rect;
    DrawText(hdc, glyph, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CMessageBoxWindow::Paint(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    DrawIcon(hdc, m_iconRect);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Normal));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(hdc, TRANSPARENT);
    RECT text = m_textRect;
    DrawText(hdc, m_text.c_str(), -1, &text, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK CMessageBoxWindow::BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMessageBoxWindow* box = FromWindow(hwnd);
    switch (message) {
    case WM_PAINT:
        if (box) {
            box->Paint(hwnd);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (box)
            box->Finish(LOWORD(wParam));
        return 0;
    case WM_KEYDOWN:
        if (box && box->HandleKey(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_CLOSE:
        if (box)
            box->HandleKey(VK_ESCAPE);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CMessageBoxWindow::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // GWLP_USERDATA of a button: 1 while pressed by the stylus.
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        wchar_t text[32];
        GetWindowText(hwnd, text, 32);
        auto state = CSystemTheme::ButtonState::Normal;
        if (GetWindowLongPtr(hwnd, GWLP_USERDATA))
            state = CSystemTheme::ButtonState::Pressed;
        else if (GetFocus() == hwnd)
            state = CSystemTheme::ButtonState::Default;
        CSystemTheme::DrawButton(hdc, client, text, state);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 1);
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = GetWindowLongPtr(hwnd, GWLP_USERDATA) != 0;
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        if (pressed && PtInRect(&client, point))
            SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_KEYDOWN:
        // Navigation belongs to the box.
        return SendMessage(GetParent(hwnd), message, wParam, lParam);
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    CMessageBoxWindow box(text ? text : L"", caption ? caption : L"Error", type);
    return box.Run(owner);
}

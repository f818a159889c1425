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

// Maps the MB_TYPEMASK bits to the answer ids in left-to-right order. Any other value, MB_OK
// included, gives a lone IDOK, so the list is never empty.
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

constexpr int kMaxButtons = 3;

// A button of the box: a flat push button that tells the box when tapped.
class CMessageBoxButton final : public CWindowObject {
public:
    CMessageBoxButton(HWND, const CREATESTRUCT&) { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Set by a pointer-down on the button and cleared on release. It draws the pressed look and
    // lets a release fire only when the press began here.
    bool m_pressed = false;
};

}

std::wstring CMessageBoxWindow::TextOf(HWND box)
{
    auto const window = WindowObjectAs<CMessageBoxWindow>(box);
    return window ? window->m_text : std::wstring();
}

CMessageBoxWindow::CMessageBoxWindow(HWND, const CREATESTRUCT& create)
{
    // lpCreateParams is the CreateParams that Run keeps on its stack while CreateWindowEx runs, so
    // the fields are copied out here.
    const auto& params = *static_cast<const CreateParams*>(create.lpCreateParams);
    m_text = params.m_text;
    m_type = params.m_type;
    m_textRect = params.m_textRect;
    m_iconRect = params.m_iconRect;
    m_buttons = ButtonsOf(m_type);
    // MB_DEFBUTTON2 is 0x100 and MB_DEFBUTTON3 is 0x200, so the shift turns the default-button
    // bits into an index: MB_DEFBUTTON3 gives 2.
    int wanted = static_cast<int>((m_type & MB_DEFMASK) >> 8);
    // The index is clamped to the buttons there are: MB_DEFBUTTON3 with MB_YESNO gives 2, clamped
    // to 1, the No button.
    m_default = std::clamp(wanted, 0, static_cast<int>(m_buttons.size()) - 1);
}

void CMessageBoxWindow::RegisterClasses()
{
    // A function-local static runs the lambda only once, even when several threads show boxes at
    // the same time.
    static bool const registered = [] {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        WNDCLASS box {};
        box.lpfnWndProc = ObjectWindowProc<CMessageBoxWindow>;
        box.lpszClassName = kClassName;
        box.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        manager.RegisterClass(box, true, lock);
        WNDCLASS button {};
        button.lpfnWndProc = ObjectWindowProc<CMessageBoxButton>;
        button.lpszClassName = kButtonClassName;
        manager.RegisterClass(button, true, lock);
        return true;
    }();
    (void)registered;
}

int CMessageBoxWindow::Run(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    RegisterClasses();
    RECT area = CDisplay::Instance().AreaAboveSoftKeys();
    int margin = CSystemTheme::Scale(8);
    int padding = CSystemTheme::Scale(10);
    int iconSize = (type & MB_ICONMASK) ? CSystemTheme::Scale(32) : 0;
    // Worked layout, if Scale leaves its values unchanged and the area is 240 wide: width is 240 -
    // 16 = 224; with an icon, the text starts at 10 + 32 + 10 = 52 and is 224 - 52 - 10 = 162
    // wide.
    int width = static_cast<int>(area.right - area.left) - 2 * margin;
    int textLeft = padding + (iconSize ? iconSize + padding : 0);
    int textWidth = width - textLeft - padding;

    // The text is measured on a memory DC with the font Paint uses, before the window exists,
    // because the box height depends on it.
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Normal));
    RECT measure { 0, 0, textWidth, 0 };
    DrawText(hdc, text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    DeleteDC(hdc);
    int maxTextHeight = static_cast<int>(area.bottom - area.top) / 2;
    // The text area is at least as tall as the icon and at most half the area's height. DrawText
    // clips longer text to that height when it paints.
    int textHeight = std::min(std::max<int>(measure.bottom, iconSize), maxTextHeight);
    int buttonHeight = CSystemTheme::Scale(26);
    int height = padding + textHeight + padding + buttonHeight + padding;
    int left = area.left + margin;
    int top = area.top + (static_cast<int>(area.bottom - area.top) - height) / 2;

    CreateParams params;
    params.m_text = text;
    params.m_type = type;
    params.m_iconRect = RECT { padding, padding, padding + iconSize, padding + iconSize };
    params.m_textRect = RECT { textLeft, padding, textLeft + textWidth, padding + textHeight };

    // The root is disabled only if it was enabled, so a box over an already disabled window does
    // not enable it again on return.
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    bool disabledOwner = root && IsWindowEnabled(root);
    if (disabledOwner)
        EnableWindow(root, FALSE);
    // WS_EX_TOPMOST keeps the box above windows that are not topmost. The last argument reaches
    // the constructor as lpCreateParams.
    HWND window = CreateWindowEx(WS_EX_TOPMOST, kClassName, caption.c_str(), WS_POPUP | WS_BORDER, left, top, width,
                                 height, root, nullptr, nullptr, &params);
    // The object outlives the window, so the answer can be read afterwards.
    auto box = WindowObjectAs<CMessageBoxWindow>(window);
    if (!box) {
        if (disabledOwner)
            EnableWindow(root, TRUE);
        return 0;
    }
    // The buttons are children laid out from the box's client rectangle, so they can only be made
    // once the window exists.
    box->CreateButtons();
    ShowWindow(window, SW_SHOW);
    SetFocus(GetDlgItem(window, box->m_buttons[static_cast<std::size_t>(box->m_default)]));
    // The loop also ends if the box is destroyed some other way. In that case m_answer stays 0 and
    // Answer falls back to a default.
    RunModalLoop([&] { return box->m_answer != 0 || !IsWindow(window); });
    // The owner comes back before the box goes, so it takes the activation.
    if (disabledOwner)
        EnableWindow(root, TRUE);
    if (IsWindow(window))
        DestroyWindow(window);
    return box->Answer();
}

void CMessageBoxWindow::CreateButtons()
{
    RECT client;
    GetClientRect(Window(), &client);
    int count = static_cast<int>(m_buttons.size());
    int padding = CSystemTheme::Scale(10);
    int buttonHeight = CSystemTheme::Scale(26);
    int buttonWidth = CSystemTheme::Scale(64);
    int gap = CSystemTheme::Scale(8);
    // For three buttons 64 wide with gaps of 8, the row is 3 * 64 + 2 * 8 = 208 wide and starts at
    // (client width - 208) / 2.
    int rowWidth = count * buttonWidth + (count - 1) * gap;
    int x = (client.right - rowWidth) / 2;
    int y = client.bottom - padding - buttonHeight;
    for (int i = 0; i < count && i < kMaxButtons; ++i) {
        int id = m_buttons[static_cast<std::size_t>(i)];
        // The control id travels in the HMENU argument, as Win32 does for child windows, so
        // WM_COMMAND and GetDlgItem both see the answer id.
        CreateWindowEx(0, kButtonClassName, ButtonText(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                       x + i * (buttonWidth + gap), y, buttonWidth, buttonHeight, Window(),
                       reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
}

int CMessageBoxWindow::Answer() const
{
    if (m_answer)
        return m_answer;
    // With no answer, as when the box was destroyed without one, the result is IDCANCEL if the box
    // has a Cancel button, otherwise IDOK.
    return std::find(m_buttons.begin(), m_buttons.end(), IDCANCEL) != m_buttons.end() ? IDCANCEL : IDOK;
}

void CMessageBoxWindow::Finish(int answer)
{
    // Ids that are not buttons of this box are ignored. A stray WM_COMMAND, or Enter while focus
    // is elsewhere, does not end the box.
    if (std::find(m_buttons.begin(), m_buttons.end(), answer) != m_buttons.end())
        m_answer = answer;
}

void CMessageBoxWindow::MoveFocus(int direction)
{
    HWND focus = GetFocus();
    int current = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (GetDlgItem(Window(), m_buttons[i]) == focus)
            current = static_cast<int>(i);
    }
    int count = static_cast<int>(m_buttons.size());
    // Adding count keeps the sum non-negative before the modulo, so moves wrap: with three
    // buttons, -1 from index 0 gives (0 - 1 + 3) % 3 = 2.
    int next = (current + direction + count) % count;
    SetFocus(GetDlgItem(Window(), m_buttons[static_cast<std::size_t>(next)]));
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
        // A focused window with no control id gives 0, which falls back to the default button.
        int id = GetDlgCtrlID(GetFocus());
        Finish(id ? id : m_buttons[static_cast<std::size_t>(m_default)]);
        return true;
    }
    case VK_ESCAPE:
        // For Yes/No or Abort/Retry/Ignore, Escape answers nothing and the box stays open, yet the
        // key is still reported as handled.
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
    // With the null pen only the fill is drawn, and GDI fills up to but not including the right
    // and bottom edges, hence the + 1 on them.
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

void CMessageBoxWindow::Paint()
{
    HWND hwnd = Window();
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

LRESULT CMessageBoxWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        // The low word is the control id, which Finish accepts only when it is one of this box's
        // answers.
        Finish(LOWORD(wParam));
        return 0;
    case WM_KEYDOWN:
        if (HandleKey(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_CLOSE:
        // Closing behaves like Escape, so a box with several buttons and no Cancel ignores
        // WM_CLOSE.
        HandleKey(VK_ESCAPE);
        return 0;
    default:
        break;
    }
    return DefWindowProc(Window(), message, wParam, lParam);
}

LRESULT CMessageBoxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        wchar_t text[32];
        GetWindowText(hwnd, text, 32);
        auto state = CSystemTheme::ButtonState::Normal;
        if (m_pressed)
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
        m_pressed = true;
        // Capture keeps the release coming to this button even when the pointer has moved off it.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = m_pressed;
        m_pressed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        // Only a release inside the button, after a press that began on it, notifies the box: code
        // 0 (BN_CLICKED) and the id in wParam, the button in lParam.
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
    return CMessageBoxWindow::Run(owner, text ? text : L"", caption ? caption : L"Error", type);
}

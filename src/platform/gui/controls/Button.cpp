// The button control.
#include "platform/gui/controls/Button.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <string>

namespace {

// The style is read fresh on each call, so a change made by BM_SETSTYLE or SetWindowLong takes
// effect at once.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

}

CButton::CButton(HWND, const CREATESTRUCT&) { }

// Only the type bits count. Flags such as BS_LEFTTEXT or BS_NOTIFY do not change the kind.
DWORD CButton::Kind() const { return StyleOf(Window()) & BS_TYPEMASK; }

bool CButton::IsPush() const { return Kind() == BS_PUSHBUTTON || Kind() == BS_DEFPUSHBUTTON; }

bool CButton::IsCheck() const
{
    DWORD kind = Kind();
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool CButton::IsRadio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }

// The default push button reports DLGC_DEFPUSHBUTTON so a dialog can find it. A group box reports
// DLGC_STATIC, so dialog navigation treats it as a label.
LRESULT CButton::DialogCode() const
{
    if (IsPush())
        return DLGC_BUTTON | (Kind() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    if (IsRadio())
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (Kind() == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

void CButton::SetCheck(WPARAM state)
{
    // Push buttons and group boxes hold no check state, so they ignore the request.
    if (!IsCheck() && !IsRadio())
        return;
    // A two-state box cannot show the third state, so indeterminate becomes checked. For example,
    // BST_INDETERMINATE sent to a BS_AUTOCHECKBOX stores BST_CHECKED.
    if (state == BST_INDETERMINATE && Kind() != BS_3STATE && Kind() != BS_AUTO3STATE)
        state = BST_CHECKED;
    // The control repaints only when the state really changes. SetPushed follows the same rule.
    if (m_check == state)
        return;
    m_check = state;
    InvalidateRect(Window(), nullptr, FALSE);
}

void CButton::SetPushed(bool pushed)
{
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    InvalidateRect(Window(), nullptr, FALSE);
}

void CButton::Click()
{
    HWND hwnd = Window();
    switch (Kind()) {
    case BS_AUTOCHECKBOX:
        SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // The check cycles unchecked (0), then checked (1), then indeterminate (2), then back to
        // unchecked.
        SetCheck((m_check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON: {
        // Uncheck the other automatic radio buttons of the group.
        HWND parent = GetParent(hwnd);
        // The loop walks the dialog group forward from this button until it comes back to it, or
        // until the walk answers null. Only automatic radio buttons are unchecked. Other kinds in
        // the group keep their state.
        for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
             other = GetNextDlgGroupItem(parent, other, FALSE)) {
            if ((StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SetCheck(BST_CHECKED);
        break;
    }
    default:
        break;
    }
    // Every kind sends BN_CLICKED, including push buttons and group boxes, after any change of
    // check.
    Notify(BN_CLICKED);
}

void CButton::PaintMarked(HDC hdc, const RECT& client, DWORD style)
{
    HWND hwnd = Window();
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    int mark = CSystemTheme::MarkSize();
    int gap = CSystemTheme::Scale(4);
    bool textLeft = (style & BS_LEFTTEXT) != 0;
    // BS_LEFTTEXT puts the mark at the right edge, with the text to its left. The mark is centred
    // vertically. For example, with a mark of 13 and a client from 0 to 21, markY is 4.
    int markX = textLeft ? client.right - mark : client.left;
    int markY = (client.top + client.bottom - mark) / 2;
    if (IsRadio())
        CSystemTheme::DrawRadioMark(hdc, markX, markY, m_check == BST_CHECKED, enabled);
    else
        CSystemTheme::DrawCheckMark(hdc, markX, markY, m_check != BST_UNCHECKED, enabled);
    // The indeterminate state draws the checked mark, then covers it with a grey square inset a
    // quarter of the mark on each side. For a mark of 12, the square spans 3 to 9.
    if (m_check == BST_INDETERMINATE) {
        RECT inner { markX + mark / 4, markY + mark / 4, markX + mark - mark / 4, markY + mark - mark / 4 };
        FillRect(hdc, &inner, GetSysColorBrush(COLOR_GRAYTEXT));
    }
    RECT text = client;
    if (textLeft)
        text.right -= mark + gap;
    else
        text.left += mark + gap;
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    std::wstring label = Text();
    UINT format = DT_LEFT | DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &text, format);
    // The focus rectangle hugs the measured text, 1 pixel out on each side. It is centred
    // vertically like the text, not drawn around the whole text box.
    if (GetFocus() == hwnd) {
        RECT measure = text;
        DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &measure, format | DT_CALCRECT);
        int height = measure.bottom - measure.top;
        RECT focus { text.left - 1, (client.top + client.bottom - height) / 2 - 1, measure.right + 1,
                     (client.top + client.bottom + height) / 2 + 1 };
        DrawFocusRect(hdc, &focus);
    }
}

void CButton::PaintGroup(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    std::wstring label = Text();
    RECT measure { 0, 0, 0, 0 };
    DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
    // The frame starts half a text height down, so its top line runs through the middle of the
    // caption.
    int half = (measure.bottom - measure.top) / 2;
    RECT frame { client.left, client.top + half, client.right, client.bottom };
    CSystemTheme::DrawFieldFrame(hdc, frame, IsWindowEnabled(hwnd) != FALSE);
    if (label.empty())
        return;
    int inset = CSystemTheme::Scale(6);
    // The caption is drawn opaque, padded with a space on each side, so it blanks the part of the
    // frame line behind it.
    RECT text { client.left + inset, client.top, client.left + inset + measure.right + 2 * CSystemTheme::Scale(2),
                client.top + (measure.bottom - measure.top) };
    SetBkMode(hdc, OPAQUE);
    DrawText(hdc, (L" " + label + L" ").c_str(), -1, &text, DT_SINGLELINE | DT_LEFT);
}

void CButton::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        DWORD style = Style();
        // The background comes from the parent's colour message: WM_CTLCOLORBTN for push buttons
        // and WM_CTLCOLORSTATIC for the other kinds.
        FillRect(hdc, &client, ParentBrush(hdc, IsPush() ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC));
        SelectObject(hdc, Font());
        SetBkMode(hdc, TRANSPARENT);
        if (IsPush()) {
            // The state is chosen in priority order: disabled, then pressed, then default (the
            // default button or a focused one), then normal.
            auto state = CSystemTheme::ButtonState::Normal;
            if (!IsWindowEnabled(hwnd))
                state = CSystemTheme::ButtonState::Disabled;
            else if (m_pushed)
                state = CSystemTheme::ButtonState::Pressed;
            else if (Kind() == BS_DEFPUSHBUTTON || GetFocus() == hwnd)
                state = CSystemTheme::ButtonState::Default;
            std::wstring label = Text();
            CSystemTheme::DrawButton(hdc, client, label.c_str(), state, m_font);
        } else if (Kind() == BS_GROUPBOX) {
            PaintGroup(hdc, client);
        } else {
            PaintMarked(hdc, client, style);
        }
    }
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case WM_GETDLGCODE:
        return DialogCode();
    case BM_GETCHECK:
        return static_cast<LRESULT>(m_check);
    case BM_SETCHECK:
        SetCheck(wParam);
        return 0;
    case BM_GETSTATE:
        // The answer combines the check bits with BST_PUSHED and BST_FOCUS.
        return static_cast<LRESULT>(m_check) | (m_pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = StyleOf(hwnd);
        // Only the low 16 bits of the style are replaced, and the window style bits in the high
        // word are kept. For example, a style of 0xABCD0000 with wParam 1 becomes 0xABCD0001. The
        // control repaints only if LOWORD(lParam) is set.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF)));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case BM_CLICK:
        // A disabled button ignores BM_CLICK.
        if (IsWindowEnabled(hwnd))
            Click();
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Capture keeps mouse messages coming while the pointer is outside, so a release outside
        // the button can be seen.
        SetCapture(hwnd);
        m_tracking = true;
        SetPushed(true);
        return 0;
    case WM_MOUSEMOVE:
        if (m_tracking) {
            RECT client;
            GetClientRect(hwnd, &client);
            // While tracking, the pressed look follows whether the pointer is inside the client
            // area.
            SetPushed(PtInRect(&client, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_tracking) {
            m_tracking = false;
            bool pushed = m_pushed;
            SetPushed(false);
            ReleaseCapture();
            // The button is clicked only if it was still pressed at release, that is, if the
            // pointer was released inside it.
            if (pushed)
                Click();
        }
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // If capture is lost, the press is dropped without a click.
        m_tracking = false;
        SetPushed(false);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            SetPushed(true);
        return 0;
    case WM_KEYUP:
        // Space clicks only if its key-down pressed the button. Losing focus between the two
        // cancels the click.
        if (wParam == VK_SPACE && m_pushed) {
            SetPushed(false);
            Click();
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        if (StyleOf(hwnd) & BS_NOTIFY)
            Notify(message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        if (message == WM_KILLFOCUS)
            SetPushed(false);
        return 0;
    default:
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

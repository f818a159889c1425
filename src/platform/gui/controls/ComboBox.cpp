// The combo box: its field, its edit and its drop-down list.
#include "platform/gui/controls/ComboBox.h"

#include "platform/gui/Display.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/ListBox.h"

#include <algorithm>
#include <string>

namespace {

// The edit of an editable combo box, subclassed so that the box sees the
// keys that open, walk and close its list.
LRESULT CALLBACK ComboEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit's parent is the combo box. WM_GETDLGCODE adds the box's wishes to the edit's own
    // code. A key that HandleEditKey takes is swallowed. Everything else goes to the ordinary edit
    // procedure.
    if (auto combo = WindowObjectAs<CComboBox>(GetParent(hwnd))) {
        if (message == WM_GETDLGCODE)
            return ObjectWindowProc<CEdit>(hwnd, message, wParam, lParam)
                | combo->EditDialogCode(reinterpret_cast<const MSG*>(lParam));
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && combo->HandleEditKey(static_cast<UINT>(wParam)))
            return 0;
    }
    return ObjectWindowProc<CEdit>(hwnd, message, wParam, lParam);
}

}

CComboBox::CComboBox(HWND, const CREATESTRUCT&) { }

CComboBox::~CComboBox() = default;

// The low two style bits choose the kind. Every kind except CBS_DROPDOWNLIST has an edit.
bool CComboBox::IsEditable() const { return (Style() & 0x3) != CBS_DROPDOWNLIST; }

// The field height is the font height, plus scaled padding, plus 2 for the border. For example, a
// 16-pixel font with Scale(6) = 6 gives 24.
int CComboBox::FieldHeight() const { return FontHeight() + CSystemTheme::Scale(6) + 2; }

RECT CComboBox::ArrowRect() const
{
    RECT client;
    GetClientRect(Window(), &client);
    // The arrow is a square at the right edge, as wide as the field is high. For a 120 × 24
    // client, it is {96, 0, 120, 24}.
    int size = std::min<int>(client.bottom, client.right);
    return RECT { client.right - size, 0, client.right, client.bottom };
}

LRESULT CComboBox::ToList(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // With no list window, every list request answers CB_ERR.
    return m_list ? SendMessage(m_list, message, wParam, lParam) : CB_ERR;
}

int CComboBox::Selection() const { return static_cast<int>(ToList(LB_GETCURSEL, 0, 0)); }

void CComboBox::OnCreate(const CREATESTRUCT& create)
{
    HWND hwnd = Window();
    // The height given at creation covers the field and the open list together. It is kept for the
    // drop-down, and the window itself shrinks to the field height.
    m_droppedHeight = create.cy;
    DWORD style = static_cast<DWORD>(create.style);
    // The list is a topmost pop-up owned by the box. WS_EX_NOACTIVATE keeps opening it from taking
    // activation away from the dialog.
    m_list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, CListBox::kDropDownClassName, L"",
                            WS_POPUP | WS_BORDER | ((style & CBS_SORT) ? LBS_SORT : 0), 0, 0, create.cx, 0, hwnd,
                            nullptr, nullptr, nullptr);
    if (auto list = WindowObjectAs<CListBox>(m_list))
        list->SetCombo(hwnd);
    int height = FieldHeight();
    SetWindowPos(hwnd, nullptr, 0, 0, create.cx, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if ((style & 0x3) != CBS_DROPDOWNLIST) {
        // The edit sits inside the 1-pixel border and stops at the arrow. For cx 120 and height
        // 24, the edit is at (1, 1), 95 wide and 22 high.
        m_edit = CreateWindowEx(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1,
                                std::max(0, create.cx - height - 1), height - 2, hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
        SetWindowLongPtr(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
    }
}

void CComboBox::ShowSelection()
{
    int selected = Selection();
    if (m_edit) {
        std::wstring text;
        if (selected >= 0) {
            // The buffer is sized to the item length plus a terminator, then cut to the length
            // LB_GETTEXT reports. With no selection, the text stays empty and the edit is cleared.
            text.assign(static_cast<std::size_t>(std::max<LRESULT>(0, ToList(LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0))) + 1, L'\0');
            text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, ToList(LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data())))));
        }
        // The flag marks this text change as the box's own, so EN_CHANGE and EN_UPDATE from the
        // edit do not send CBN_EDITCHANGE or CBN_EDITUPDATE.
        m_settingEditText = true;
        SetWindowText(m_edit, text.c_str());
        SendMessage(m_edit, EM_SETSEL, 0, -1);
        m_settingEditText = false;
    }
    InvalidateRect(Window(), nullptr, FALSE);
}

void CComboBox::SelectByUser(int index)
{
    int count = static_cast<int>(ToList(LB_GETCOUNT, 0, 0));
    if (count == 0)
        return;
    // Out-of-range steps stop at the ends. With 3 items, -1 becomes 0 and 5 becomes 2. Picking the
    // item already selected sends nothing.
    index = std::clamp(index, 0, count - 1);
    if (index == Selection())
        return;
    ToList(LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelection();
    Notify(CBN_SELCHANGE);
}

void CComboBox::OpenDropDown()
{
    auto list = WindowObjectAs<CListBox>(m_list);
    if (m_dropped || !list || !IsWindowEnabled(Window()))
        return;
    // CBN_DROPDOWN goes out before the list is counted and measured, so the parent can still fill
    // the list.
    Notify(CBN_DROPDOWN);
    RECT field;
    GetWindowRect(Window(), &field);
    int count = static_cast<int>(ToList(LB_GETCOUNT, 0, 0));
    // The room is the creation height minus the field height, but never less than one item's
    // height. HeightFor then fits the item count into that room.
    int room = std::max(m_droppedHeight - (field.bottom - field.top), list->HeightFor(1, INT32_MAX));
    int height = list->HeightFor(count, room);
    RECT area = CDisplay::Instance().WorkArea();
    int top = field.bottom;
    // The list opens above the field only when it does not fit below and does fit above. For
    // example, with the field from 676 to 700, a list 120 high, and a work area ending at 768: 820
    // > 768 and 556 is still inside the area, so the top is 556.
    if (top + height > area.bottom && field.top - height >= area.top)
        top = field.top - height;
    m_dropped = true;
    SetWindowPos(m_list, HWND_TOPMOST, field.left, top, field.right - field.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    list->BeginDropDown();
    InvalidateRect(Window(), nullptr, FALSE);
}

void CComboBox::CloseDropDown(Close how)
{
    auto list = WindowObjectAs<CListBox>(m_list);
    if (!m_dropped || !list)
        return;
    m_dropped = false;
    // The selection from when the list opened is read before EndDropDown. Both closing paths
    // compare against it.
    int before = list->SelectedWhenDropped();
    list->EndDropDown();
    ShowWindow(m_list, SW_HIDE);
    InvalidateRect(Window(), nullptr, FALSE);
    // Choosing sends CBN_SELCHANGE only if the item changed, then always sends CBN_SELENDOK. Both
    // closing paths end with CBN_CLOSEUP.
    if (how == Close::Choose) {
        int after = Selection();
        ShowSelection();
        if (after != before)
            Notify(CBN_SELCHANGE);
        Notify(CBN_SELENDOK);
    } else {
        // Nothing changes: the selection goes back to what it was when the
        // list opened, and typed text stays.
        if (Selection() != before) {
            ToList(LB_SETCURSEL, static_cast<WPARAM>(before), 0);
            // With an edit, the restored selection is not copied into the edit, so the user's
            // typed text stays.
            if (!m_edit)
                ShowSelection();
        }
        Notify(CBN_SELENDCANCEL);
    }
    Notify(CBN_CLOSEUP);
}

LRESULT CComboBox::EditDialogCode(const MSG* msg) const
{
    // While the list is open, Enter and Escape belong to the box.
    if (m_dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return DLGC_WANTALLKEYS;
    return 0;
}

// The answer is true when the key was consumed here, and false when the edit or the dialog should
// handle it.
bool CComboBox::HandleEditKey(UINT key)
{
    switch (key) {
    case VK_F4:
        if (m_dropped)
            CloseDropDown(Close::Choose);
        else
            OpenDropDown();
        return true;
    case VK_RETURN:
        // With the list closed, Enter and Escape are not taken, so the dialog's default and cancel
        // buttons still work.
        if (!m_dropped)
            return false;
        CloseDropDown(Close::Choose);
        return true;
    case VK_ESCAPE:
        if (!m_dropped)
            return false;
        CloseDropDown(Close::Cancel);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (GetKeyState(VK_MENU) < 0) {
            // Alt with an arrow opens or closes the list.
            return HandleEditKey(VK_F4);
        }
        // With no selection, the first item is chosen. Otherwise the selection moves by one, and
        // SelectByUser clamps it at the ends.
        SelectByUser(Selection() < 0 ? 0 : Selection() + (key == VK_UP ? -1 : 1));
        return true;
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: {
        if (m_edit && (key == VK_HOME || key == VK_END))
            return false; // the edit's own caret keys
        int count = static_cast<int>(ToList(LB_GETCOUNT, 0, 0));
        int page = 5;
        // Page keys move five items. For example, selection 2 with Page Up gives -3, which is
        // clamped to 0. End on an empty list gives -1, which SelectByUser ignores because the
        // count is 0.
        int next = key == VK_HOME ? 0 : key == VK_END ? count - 1 : Selection() + (key == VK_PRIOR ? -page : page);
        SelectByUser(next);
        return true;
    }
    default:
        return false;
    }
}

void CComboBox::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        bool enabled = IsWindowEnabled(hwnd) != FALSE;
        FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
        RECT arrow = ArrowRect();
        RECT field { client.left, client.top, arrow.left, client.bottom };
        // Only the drop-down-list kind draws the selected text itself. When there is an edit, the
        // edit draws the text.
        if (!m_edit) {
            int selected = Selection();
            std::wstring text;
            if (selected >= 0) {
                text.assign(static_cast<std::size_t>(std::max<LRESULT>(0, ToList(LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0))) + 1, L'\0');
                text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, ToList(LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data())))));
            }
            RECT inner = field;
            InflateRect(&inner, -2, -2);
            // The highlight shows focus only while the list is closed. When the list is open, the
            // list shows the selection.
            bool focused = GetFocus() == hwnd && !m_dropped;
            if (focused)
                FillRect(hdc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
            SelectObject(hdc, Font());
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(!enabled ? COLOR_GRAYTEXT : (focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
            RECT textRect { inner.left + CSystemTheme::Scale(2), inner.top, inner.right, inner.bottom };
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &textRect,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        FillRect(hdc, &arrow, GetSysColorBrush(m_dropped ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        HBRUSH ink = CreateSolidBrush(GetSysColor(m_dropped ? COLOR_HIGHLIGHTTEXT : (enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
        // The arrow is drawn as rows that shrink by one pixel on each side. For an arrow 24 wide,
        // size is 6: row 0 spans 13 pixels and row 5 spans 3.
        int size = std::max(2, (arrow.right - arrow.left) / 4);
        int centreX = (arrow.left + arrow.right) / 2;
        int centreY = (arrow.top + arrow.bottom) / 2 - size / 2;
        for (int row = 0; row < size; ++row) {
            RECT stroke { centreX - (size - row), centreY + row, centreX + (size - row) + 1, centreY + row + 1 };
            FillRect(hdc, &stroke, ink);
        }
        // The brush is made for this paint and deleted right after.
        DeleteObject(ink);
        CSystemTheme::DrawFieldFrame(hdc, client, enabled);
        RECT divider { arrow.left, client.top, arrow.left + 1, client.bottom };
        FillRect(hdc, &divider, GetSysColorBrush(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT));
    }
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_CREATE:
        OnCreate(*reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    case WM_DESTROY:
        // The list is a pop-up rather than a child, so the box destroys it itself.
        if (IsWindow(m_list))
            DestroyWindow(m_list);
        m_list = nullptr;
        return 0;
    case WM_SIZE:
        if (m_edit) {
            RECT arrow = ArrowRect();
            // HIWORD(lParam) is the new client height. The edit is resized to end at the new arrow
            // square.
            MoveWindow(m_edit, 1, 1, std::max<int>(0, arrow.left - 1), std::max(0, HIWORD(lParam) - 2), TRUE);
        }
        return 0;
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        if (m_edit)
            SendMessage(m_edit, WM_SETFONT, wParam, lParam);
        // The field height depends on the font, so after passing the font to the edit and the
        // list, the box sets its own height again.
        SendMessage(m_list, WM_SETFONT, wParam, lParam);
        {
            RECT window;
            GetWindowRect(hwnd, &window);
            SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, FieldHeight(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_GETDLGCODE: {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Wanting arrows and characters makes a dialog hand those keys to the box, not use them
        // for navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | EditDialogCode(msg);
    }
    case WM_SETFOCUS:
        // An editable box passes focus on to its edit and selects all of its text. CBN_SETFOCUS
        // then comes from the edit's EN_SETFOCUS.
        if (m_edit) {
            SetFocus(m_edit);
            SendMessage(m_edit, EM_SETSEL, 0, -1);
        } else {
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        // With an edit, the box losing focus to its own edit is not a real loss of focus.
        // EN_KILLFOCUS handles that case instead.
        if (!m_edit) {
            CloseDropDown(Close::Cancel);
            Notify(CBN_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        if (m_edit)
            EnableWindow(m_edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        RECT arrow = ArrowRect();
        SetFocus(m_edit ? m_edit : hwnd);
        // In an editable box, only the arrow opens or closes the list. In a drop-down list, a
        // click anywhere does. A click while the list is open cancels it.
        if (!m_edit || PtInRect(&arrow, point)) {
            if (m_dropped)
                CloseDropDown(Close::Cancel);
            else
                OpenDropDown();
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Unhandled system keys go to DefWindowProc, so Alt combinations still reach menus.
        if (!HandleEditKey(static_cast<UINT>(wParam)) && message == WM_SYSKEYDOWN)
            return DefWindowProc(hwnd, message, wParam, lParam);
        return 0;
    case WM_CHAR:
        if (!m_edit && wParam >= 0x20) {
            // Typing a character selects the next item after the current selection that starts
            // with that character. Typing the same letter again moves on through the matches.
            int found = static_cast<int>(ToList(LB_FINDSTRING, static_cast<WPARAM>(Selection()),
                                                reinterpret_cast<LPARAM>(std::wstring(1, static_cast<wchar_t>(wParam)).c_str())));
            if (found >= 0)
                SelectByUser(found);
        }
        return 0;
    case WM_COMMAND:
        // From the edit.
        if (reinterpret_cast<HWND>(lParam) == m_edit && m_edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE:
                // Changes the box made itself, shown by m_settingEditText, do not send the edit
                // notifications.
                if (!m_settingEditText)
                    Notify(CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!m_settingEditText)
                    Notify(CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                Notify(CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                CloseDropDown(Close::Cancel);
                Notify(CBN_KILLFOCUS);
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_SETTEXT:
        if (m_edit) {
            m_settingEditText = true;
            SetWindowText(m_edit, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
            m_settingEditText = false;
            return TRUE;
        } else {
            // A drop-down list cannot show free text. Setting its text selects the exact matching
            // item, or answers CB_ERR if there is none.
            int found = lParam ? static_cast<int>(ToList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam)) : -1;
            if (found < 0)
                return CB_ERR;
            ToList(LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection();
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (m_edit)
            return SendMessage(m_edit, message, wParam, lParam);
        int selected = Selection();
        if (selected < 0) {
            if (message == WM_GETTEXT && lParam && wParam)
                *reinterpret_cast<wchar_t*>(lParam) = 0;
            return 0;
        }
        LRESULT length = ToList(LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
        if (message == WM_GETTEXTLENGTH)
            return length;
        std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(0, length)) + 1, L'\0');
        ToList(LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // At most wParam - 1 characters are copied, plus a terminator. For example, wParam 4 with
        // the text "Apple" copies "App" and answers 3.
        std::size_t count = std::min(static_cast<std::size_t>(length), static_cast<std::size_t>(wParam - 1));
        std::copy_n(text.data(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case CB_ADDSTRING:
        return ToList(LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        int selected = Selection();
        LRESULT result = ToList(LB_DELETESTRING, wParam, lParam);
        // Removing the selected item repaints a drop-down list, whose field shows that item.
        if (result != LB_ERR && static_cast<int>(wParam) == selected && !m_edit)
            InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case CB_RESETCONTENT:
        ToList(LB_RESETCONTENT, 0, 0);
        // ShowSelection clears the edit, because no item is selected once the content is reset.
        ShowSelection();
        return CB_OKAY;
    case CB_FINDSTRING:
        return ToList(LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT found = ToList(LB_SELECTSTRING, wParam, lParam);
        if (found != LB_ERR)
            ShowSelection();
        return found;
    }
    case CB_SETCURSEL: {
        LRESULT result = ToList(LB_SETCURSEL, wParam, 0);
        ShowSelection();
        return result;
    }
    case CB_GETCURSEL:
        return Selection();
    case CB_GETLBTEXT:
        return ToList(LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(LB_GETTEXTLEN, wParam, 0);
    case CB_GETCOUNT:
        return ToList(LB_GETCOUNT, 0, 0);
    case CB_GETITEMDATA:
        return ToList(LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA:
        return ToList(LB_SETITEMDATA, wParam, lParam);
    case CB_SHOWDROPDOWN:
        if (wParam)
            OpenDropDown();
        else
            CloseDropDown(Close::Cancel);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return m_dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam)
            return CB_ERR;
        RECT rect;
        GetWindowRect(hwnd, &rect);
        // The rectangle reaches from the window's top down by the height given at creation, not by
        // the current size of the list.
        rect.bottom = rect.top + m_droppedHeight;
        *reinterpret_cast<RECT*>(lParam) = rect;
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
        if (m_edit)
            SendMessage(m_edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return m_edit ? SendMessage(m_edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!m_edit)
            return CB_ERR;
        // Both words are sign-extended, so a word of 0xFFFF stays -1 when passed to the edit's
        // EM_SETSEL.
        SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int>(static_cast<short>(LOWORD(lParam)))),
                    static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    default:
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

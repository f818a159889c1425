// The list box and the drop-down list of combo boxes.
#include "platform/gui/controls/ListBox.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WindowInternals.h"
#include "platform/gui/controls/ComboBox.h"

#include <algorithm>
#include <cwctype>

namespace {

// Case-insensitive order, as the sorted list and combo boxes keep it.
int CompareText(const std::wstring& a, const std::wstring& b)
{
    // Compares character by character after towupper, so the first difference decides; when one
    // text is the other's start, the shorter sorts first. For example, "abc" against "ABD" gives
    // -1 because C comes before D, and "ab" against "abc" gives -1.
    std::size_t count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto x = std::towupper(static_cast<wint_t>(a[i]));
        auto y = std::towupper(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    // Compares only the first prefix.size() characters, without regard to case, so an empty prefix
    // matches every text.
    return text.size() >= prefix.size() && CompareText(text.substr(0, prefix.size()), prefix) == 0;
}

}

// Only the creation style is read, to remember whether a vertical scroll bar was asked for; the
// window handle is not used here.
CListBox::CListBox(HWND, const CREATESTRUCT& create)
    : m_wantsScrollBar((static_cast<DWORD>(create.style) & WS_VSCROLL) != 0)
{
}

// Room for a fingertip: the line and a little air above and below.
int CListBox::ItemHeight() const { return FontHeight() + CSystemTheme::Scale(4); }

// Counts at least one row, even for an empty list, plus two pixels, then caps the result at
// maximum. For example, with 20-pixel rows and maximum 100, a count of 0 gives 22 and a count of
// 10 gives 100.
int CListBox::HeightFor(int count, int maximum) const
{
    return std::min(maximum, std::max(1, count) * ItemHeight() + 2);
}

int CListBox::VisibleCount() const
{
    // Counts whole rows only, truncating the client height, and never fewer than one. For example,
    // 100 pixels with 20-pixel rows gives 5, and 10 pixels gives 1.
    RECT client;
    GetClientRect(Window(), &client);
    return std::max(1, static_cast<int>(client.bottom / ItemHeight()));
}

int CListBox::ItemAt(POINT client) const
{
    // Outside the client area is -1. Inside it, the row under the point is counted from the scroll
    // top, and a row below the last item also gives -1.
    RECT rect;
    GetClientRect(Window(), &rect);
    if (!PtInRect(&rect, client))
        return -1;
    int index = m_top + client.y / ItemHeight();
    return index < Count() ? index : -1;
}

void CListBox::NotifyIfAsked(WORD code)
{
    // A drop-down list (m_combo set) never notifies. Focus changes reach the parent even without
    // LBS_NOTIFY; every other code needs that style.
    if (m_combo)
        return;
    if (!(Style() & LBS_NOTIFY) && code != LBN_SETFOCUS && code != LBN_KILLFOCUS)
        return;
    Notify(code);
}

LRESULT CListBox::Insert(int index, const std::wstring& text)
{
    // Any index out of range, -1 included, appends the item at the end.
    if (index < 0 || index > Count())
        index = Count();
    m_items.insert(m_items.begin() + index, Item { text, 0 });
    // A selection at or after the insertion point moves down one, so the same item stays selected;
    // -1 (no selection) is left alone.
    if (m_selected >= index)
        ++m_selected;
    UpdateScrollBar();
    InvalidateRect(Window(), nullptr, FALSE);
    return index;
}

int CListBox::Find(int after, const std::wstring& text, bool exact) const
{
    int count = Count();
    if (count == 0)
        return -1;
    // The search starts after `after`, wraps around, and visits every item once; -1 or an index
    // out of range starts at item 0. For example, with 5 items and after = 3, the order is 4, 0,
    // 1, 2, 3.
    int start = after < 0 || after >= count ? 0 : after + 1;
    for (int step = 0; step < count; ++step) {
        int index = (start + step) % count;
        const std::wstring& item = m_items[static_cast<std::size_t>(index)].m_text;
        if (exact ? CompareText(item, text) == 0 : StartsWith(item, text))
            return index;
    }
    return -1;
}

void CListBox::Select(int index, bool byUser)
{
    // Indexes out of range are ignored, and -1 clears the selection.
    if (index < -1 || index >= Count())
        return;
    // Scrolls into view even when the item is already selected; an unchanged selection then
    // returns before the repaint, so no notification is sent.
    if (index >= 0)
        EnsureVisible(index);
    if (index == m_selected)
        return;
    m_selected = index;
    InvalidateRect(Window(), nullptr, FALSE);
    if (byUser)
        NotifyIfAsked(LBN_SELCHANGE);
}

void CListBox::EnsureVisible(int index)
{
    // Scrolls as little as needed, so the item becomes the first or the last visible row. For
    // example, with top 0, 5 visible rows and index 7, SetTop(3) shows rows 3 to 7.
    int visible = VisibleCount();
    if (index < m_top)
        SetTop(index);
    else if (index >= m_top + visible)
        SetTop(index - visible + 1);
}

void CListBox::SetTop(int top)
{
    // Clamps so the last page stays full. For example, with 12 items and 5 visible rows, the top
    // is at most 7. An unchanged top skips the scroll bar update and the repaint.
    int last = std::max(0, Count() - VisibleCount());
    top = std::clamp(top, 0, last);
    if (top == m_top)
        return;
    m_top = top;
    UpdateScrollBar();
    InvalidateRect(Window(), nullptr, FALSE);
}

void CListBox::UpdateScrollBar()
{
    // Only lists created with WS_VSCROLL, and drop-down lists, keep a scroll bar. Its range covers
    // every item, its page is the count of whole visible rows, and its position is the top row.
    if (!m_wantsScrollBar && !m_combo)
        return;
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count() - 1),
                      static_cast<UINT>(VisibleCount()), m_top, 0 };
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}

void CListBox::OnVScroll(WORD code)
{
    // Every case goes through SetTop, which clamps. SB_BOTTOM passes Count() and relies on that
    // clamp to land on the last full page.
    int page = VisibleCount();
    switch (code) {
    case SB_LINEUP:
        SetTop(m_top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(m_top + 1);
        break;
    case SB_PAGEUP:
        SetTop(m_top - page);
        break;
    case SB_PAGEDOWN:
        SetTop(m_top + page);
        break;
    case SB_TOP:
        SetTop(0);
        break;
    case SB_BOTTOM:
        SetTop(Count());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // While the thumb is dragged, the current position comes from nTrackPos.
        SCROLLINFO info { sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0 };
        GetScrollInfo(Window(), SB_VERT, &info);
        SetTop(info.nTrackPos);
        break;
    }
    default:
        break;
    }
}

void CListBox::OnKeyDown(UINT key)
{
    int count = Count();
    if (count == 0)
        return;
    // A page moves one row less than the visible count (at least 1). For example, 5 visible rows
    // gives a step of 4.
    int page = std::max(1, VisibleCount() - 1);
    int current = m_selected;
    int next = current;
    switch (key) {
    case VK_UP:
        // With no selection (-1), Up and Down both go to the first item, and Page Down goes to
        // item `page`.
        next = current <= 0 ? 0 : current - 1;
        break;
    case VK_DOWN:
        next = current < 0 ? 0 : std::min(count - 1, current + 1);
        break;
    case VK_PRIOR:
        next = std::max(0, current - page);
        break;
    case VK_NEXT:
        next = std::min(count - 1, std::max(0, current) + page);
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = count - 1;
        break;
    // Keys not listed here return without touching the selection.
    default:
        return;
    }
    // Key moves count as the user's, so LBN_SELCHANGE may follow.
    Select(next, true);
}

void CListBox::OnChar(wchar_t character)
{
    // Control characters below space are ignored.
    if (character < 0x20)
        return;
    // The search for a one-letter prefix starts after the current selection, so typing the same
    // letter again steps through the items that begin with it.
    int found = Find(m_selected, std::wstring(1, character), false);
    if (found >= 0)
        Select(found, true);
}

void CListBox::BeginDropDown()
{
    m_dropped = true;
    m_pressedInside = false;
    // Remembers the selection the list opened with, so a cancelled drop-down can return to it.
    m_selectedWhenDropped = m_selected;
    if (m_selected >= 0)
        EnsureVisible(m_selected);
    // Capture routes every stylus tap, including taps outside the popup, to this list.
    SetCapture(Window());
}

void CListBox::EndDropDown()
{
    // Does nothing when the list is not dropped down, and releases the capture only while this
    // window holds it.
    if (!m_dropped)
        return;
    m_dropped = false;
    m_tracking = false;
    if (GetCapture() == Window())
        ReleaseCapture();
}

void CListBox::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        // A drop-down list is painted in the window colour; a plain list uses the brush its parent
        // answers to WM_CTLCOLORLISTBOX.
        FillRect(hdc, &client, m_combo ? GetSysColorBrush(COLOR_WINDOW) : ParentBrush(hdc, WM_CTLCOLORLISTBOX));
        SelectObject(hdc, Font());
        SetBkMode(hdc, TRANSPARENT);
        bool enabled = IsWindowEnabled(hwnd) != FALSE;
        int height = ItemHeight();
        int inset = CSystemTheme::Scale(3);
        // Draws rows from the scroll top and stops at the first row that starts below the client
        // area.
        for (int index = m_top; index < Count(); ++index) {
            int top = (index - m_top) * height;
            if (top >= client.bottom)
                break;
            RECT row { client.left, top, client.right, top + height };
            bool selected = index == m_selected;
            if (selected)
                FillRect(hdc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            // In a disabled list the text is grey even on the selected row, whose highlight fill
            // is still drawn.
            SetTextColor(hdc, GetSysColor(!enabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
            RECT text { row.left + inset, row.top, row.right - inset, row.bottom };
            const std::wstring& label = m_items[static_cast<std::size_t>(index)].m_text;
            DrawText(hdc, label.c_str(), static_cast<int>(label.size()), &text,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            // The focus rectangle is drawn only on the selected row of a plain list that has the
            // focus.
            if (selected && GetFocus() == hwnd && !m_combo)
                DrawFocusRect(hdc, &row);
        }
    }
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case WM_SIZE:
        // A new height changes the visible count, so the top is clamped again before the scroll
        // bar's page is reset.
        SetTop(m_top);
        UpdateScrollBar();
        return 0;
    case WM_SETFONT:
        // The font sets the item height, so the scroll bar's page is reset after the common
        // handling.
        CommonMessage(message, wParam, lParam);
        UpdateScrollBar();
        return 0;
    case WM_GETDLGCODE:
        // Asks for the arrow keys and typed characters, so they reach OnKeyDown and OnChar and are
        // not used for dialog navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A drop-down list never takes the activation from the dialog.
        return m_combo ? MA_NOACTIVATE : DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyIfAsked(message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        int index = ItemAt(point);
        if (m_dropped) {
            // While the popup is hidden, a tap that misses every item is ignored.
            if (index < 0 && !IsWindowVisible(hwnd))
                return 0;
            RECT client;
            GetClientRect(hwnd, &client);
            POINT screen = point;
            ClientToScreen(hwnd, &screen);
            RECT window;
            GetWindowRect(hwnd, &window);
            // A point outside the client area but inside the window rectangle falls in the
            // non-client area, which is where the scroll bar lies.
            if (!PtInRect(&client, point) && PtInRect(&window, screen)) {
                // The list's own scroll bar: tracked, and the list stays open.
                m_scrollTracking = true;
                TrackWindowScrollBar(hwnd, SB_VERT, screen);
                m_scrollTracking = false;
                if (m_dropped)
                    SetCapture(hwnd);
                return 0;
            }
            if (!PtInRect(&client, point)) {
                // A tap outside the list closes it and changes nothing.
                if (auto combo = WindowObjectAs<CComboBox>(m_combo))
                    combo->CloseDropDown(CComboBox::Close::Cancel);
                return 0;
            }
            // Records that the press began inside, so a later move can drag the selection and the
            // release can choose. Selecting here sends no notification.
            m_pressedInside = true;
            if (index >= 0)
                Select(index, false);
            return 0;
        }
        // A plain list takes the focus, and keeps the capture so that a drag continues outside its
        // client area.
        if (!m_combo && GetFocus() != hwnd)
            SetFocus(hwnd);
        m_tracking = true;
        SetCapture(hwnd);
        if (index >= 0)
            Select(index, true);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // Only a drag with the left button held counts: either tracking a plain list, or a
        // drop-down list pressed inside.
        if (!(wParam & MK_LBUTTON) || (!m_tracking && !(m_dropped && m_pressedInside)))
            return 0;
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        int index = ItemAt(point);
        // Dragging notifies in a plain list only; a drop-down list reports only when an item is
        // chosen.
        if (index >= 0)
            Select(index, !m_dropped);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_dropped) {
            POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            // Releasing over an item after pressing inside chooses it. Releasing anywhere else
            // leaves the list open.
            if (m_pressedInside && ItemAt(point) >= 0) {
                if (auto combo = WindowObjectAs<CComboBox>(m_combo))
                    combo->CloseDropDown(CComboBox::Close::Choose);
            }
            m_pressedInside = false;
            return 0;
        }
        if (m_tracking) {
            m_tracking = false;
            ReleaseCapture();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        m_tracking = false;
        // lParam names the window taking the capture. Losing it to another window closes an open
        // drop-down list as cancelled, unless the loss comes from scroll bar tracking.
        if (m_dropped && !m_scrollTracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            if (auto combo = WindowObjectAs<CComboBox>(m_combo))
                combo->CloseDropDown(CComboBox::Close::Cancel);
        }
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<wchar_t>(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case LB_ADDSTRING: {
        // A null string is stored as empty text.
        std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        int index = Count();
        if (Style() & LBS_SORT) {
            // upper_bound puts the new text after items that compare equal without regard to case.
            // For example, adding "banana" to "apple", "Banana", "cherry" gives index 2.
            auto at = std::upper_bound(m_items.begin(), m_items.end(), text,
                                       [](const std::wstring& value, const Item& item) { return CompareText(value, item.m_text) < 0; });
            index = static_cast<int>(at - m_items.begin());
        }
        return Insert(index, text);
    }
    case LB_INSERTSTRING:
        return Insert(static_cast<int>(wParam), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
    case LB_DELETESTRING: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count())
            return LB_ERR;
        m_items.erase(m_items.begin() + index);
        // A removed selection becomes none, and a later selection shifts up. SetTop clamps the top
        // again for the shorter list; the result is the count left.
        if (m_selected == index)
            m_selected = -1;
        else if (m_selected > index)
            --m_selected;
        SetTop(m_top);
        UpdateScrollBar();
        InvalidateRect(hwnd, nullptr, FALSE);
        return Count();
    }
    case LB_RESETCONTENT:
        m_items.clear();
        // Clearing the items also resets the selection and the scroll top.
        m_selected = -1;
        m_top = 0;
        UpdateScrollBar();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case LB_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // An index out of range clears the selection and answers LB_ERR. -1 also clears it and
        // answers LB_ERR. This message never notifies.
        if (index < -1 || index >= Count()) {
            Select(-1, false);
            return LB_ERR;
        }
        Select(index, false);
        return index < 0 ? LB_ERR : index;
    }
    case LB_GETCURSEL:
        return m_selected;
    case LB_GETSEL: {
        int index = static_cast<int>(wParam);
        return index < 0 || index >= Count() ? LB_ERR : (index == m_selected ? 1 : 0);
    }
    case LB_GETSELCOUNT:
        return m_selected >= 0 ? 1 : 0;
    case LB_GETTEXT: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count() || !lParam)
            return LB_ERR;
        const std::wstring& text = m_items[static_cast<std::size_t>(index)].m_text;
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        // Copies the text and a terminating zero into the caller's buffer; the result counts
        // characters without the zero.
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN: {
        int index = static_cast<int>(wParam);
        return index < 0 || index >= Count() ? LB_ERR
                                             : static_cast<LRESULT>(m_items[static_cast<std::size_t>(index)].m_text.size());
    }
    case LB_GETCOUNT:
        return Count();
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        // wParam is the item to search after; -1 searches from the first item.
        return lParam ? Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), message == LB_FINDSTRINGEXACT) : LB_ERR;
    case LB_SELECTSTRING: {
        // Prefix search, selecting the item found without notifying; the result is that index, or
        // -1.
        int index = lParam ? Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false) : -1;
        if (index >= 0)
            Select(index, false);
        return index;
    }
    case LB_GETITEMDATA: {
        int index = static_cast<int>(wParam);
        return index < 0 || index >= Count() ? LB_ERR : m_items[static_cast<std::size_t>(index)].m_data;
    }
    case LB_SETITEMDATA: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count())
            return LB_ERR;
        m_items[static_cast<std::size_t>(index)].m_data = lParam;
        return 0;
    }
    case LB_GETTOPINDEX:
        return m_top;
    case LB_SETTOPINDEX:
        // Refuses a top beyond the last item, though index 0 is accepted on an empty list; SetTop
        // still clamps it to the last full page.
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= std::max(1, Count()))
            return LB_ERR;
        SetTop(static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight();
    case LB_GETITEMRECT: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count() || !lParam)
            return LB_ERR;
        RECT client;
        GetClientRect(hwnd, &client);
        // Measured from the scroll top, so rows above it get a negative top.
        int top = (index - m_top) * ItemHeight();
        *reinterpret_cast<RECT*>(lParam) = RECT { client.left, top, client.right, top + ItemHeight() };
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        int index = ItemAt(point);
        // Outside every item, the answer is the last index in the low word and 1 in the high word;
        // on an empty list that is 0 and 1.
        return index < 0 ? MAKELRESULT(static_cast<unsigned>(std::max(0, Count() - 1)), 1) : index;
    }
    default:
        // Messages CommonMessage does not answer go to DefWindowProc.
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

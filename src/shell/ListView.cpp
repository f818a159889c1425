// The list-view wrapper's requests.
#include "shell/ListView.h"

bool CListView::Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent, UINT_PTR id,
                       HINSTANCE instance, void* parameter)
{
    // The window title is empty, and the control id travels in the HMENU argument, as child
    // windows require.
    m_hWnd = CreateWindowEx(exStyle, WC_LISTVIEW, L"", style, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(id), instance, parameter);
    return m_hWnd != nullptr;
}

bool CListView::GetItemData(int index, LPARAM& data) const
{
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // On a zero reply, data is left untouched.
    if (!SendMessage(m_hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return false;
    data = item.lParam;
    return true;
}

int CListView::ItemCount() const { return static_cast<int>(SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }

int CListView::SelectedCount() const { return static_cast<int>(SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }

int CListView::NextItem(int start, UINT flags) const
{
    // The LVNI_ flags go in the low word of lParam.
    return static_cast<int>(SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

UINT CListView::ItemState(int index, UINT mask) const
{
    return static_cast<UINT>(SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}

void CListView::SetItemState(int index, UINT state, UINT mask) const
{
    LVITEM item {};
    item.stateMask = mask;
    item.state = state;
    // Only state and stateMask are filled in; the state bits outside the mask are left unchanged.
    SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void CListView::EnsureVisible(int index) const
{
    // FALSE asks for the item to be fully visible, scrolling even when it is already partly shown.
    SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

int CListView::HitTest(POINT client) const
{
    LVHITTESTINFO info {};
    info.pt = client;
    int const index = static_cast<int>(SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // Only a hit on the item itself counts; any other hit result gives -1.
    return (info.flags & LVHT_ONITEM) ? index : -1;
}

int CListView::ColumnWidth(int column) const
{
    return static_cast<int>(SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

void CListView::SetColumnWidth(int column, int width) const
{
    SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}

// Turning redraw off suspends repainting during bulk changes; turning it back on resumes it.
void CListView::SetRedraw(bool on) const { SendMessage(m_hWnd, WM_SETREDRAW, on ? TRUE : FALSE, 0); }

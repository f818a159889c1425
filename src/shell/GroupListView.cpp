// The grouped command list: rows, painting, taps, keys and scrolling.
#include "shell/GroupListView.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinGdi.h"
#include "shell/Scaling.h"
#include "shell/SharedImages.h"
#include "shell/Theme.h"

#include <algorithm>

namespace {

// Unscaled height of every visible row; RowHeight scales it for the screen.
constexpr int kRowHeight = 40;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// 16 on low-resolution screens, otherwise 32; PaintRow also uses it as the indent of child rows.
int IconSize() { return IsLowResolution() ? 16 : 32; }

}

// The brush is created on the first paint, so a view that was never painted has none to delete.
CGroupListView::~CGroupListView()
{
    if (m_background != nullptr)
        DeleteObject(m_background);
}

// Returns a reference into m_groups so the caller can hand it to AddRow; the group keeps its
// default flags, collapsed and unselected.
CCommandGroup& CGroupListView::AddGroup(CWideString const& title, CWideString const& subtitle, UINT command)
{
    CCommandGroup& group = m_groups.AddNew();
    group.title = title;
    group.subtitle = subtitle;
    group.command = command;
    return group;
}

void CGroupListView::AddRow(CCommandGroup& group, CWideString const& title, CWideString const& subtitle, UINT command)
{
    CCommandRow& row = group.rows.AddNew();
    row.title = title;
    row.subtitle = subtitle;
    row.command = command;
}

// Flattens the groups in order, putting each group's child rows after it only while the group is
// expanded. Example: A (expanded, 2 rows) and B (collapsed, 3 rows) give A, A.1, A.2, B, which is
// four rows. Both m_selected and the scroll position are indices into this vector. The vector is
// rebuilt on each call.
std::vector<CGroupListView::CVisibleRow> CGroupListView::VisibleRows() const
{
    std::vector<CVisibleRow> rows;
    // The entries hold non-const pointers, so the list is cast; nothing here modifies it.
    auto& groups = const_cast<CObjectList<CCommandGroup>&>(m_groups);
    for (CCommandGroup& group : groups) {
        rows.push_back({ &group, nullptr });
        if (group.expanded) {
            for (CCommandRow& row : group.rows)
                rows.push_back({ &group, &row });
        }
    }
    return rows;
}

// At least 1, because PageRows and OnMouse divide by it.
int CGroupListView::RowHeight() const { return std::max(ScaleY(kRowHeight), 1); }

int CGroupListView::PageRows() const
{
    RECT client {};
    GetClientRect(m_hWnd, &client);
    // Example: a 200-pixel client with 40-pixel rows holds 5 whole rows and gives 4. A client
    // shorter than one row gives -1, which UpdateScrollBar and OnKeyDown clamp.
    return (client.bottom - client.top) / RowHeight() - 1;
}

int CGroupListView::ScrollPosition() const
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    // 0 before the window exists or when the query fails.
    return m_hWnd && GetScrollInfo(m_hWnd, SB_VERT, &info) ? info.nPos : 0;
}

void CGroupListView::ClearSelection()
{
    for (CCommandGroup& group : m_groups) {
        group.selected = false;
        for (CCommandRow& row : group.rows)
            row.selected = false;
    }
}

// Clearing first leaves at most one flag set. Selecting a child row does not mark its group.
void CGroupListView::SelectOnly(CVisibleRow const& row)
{
    ClearSelection();
    if (row.row != nullptr)
        row.row->selected = true;
    else
        row.group->selected = true;
}

void CGroupListView::ToggleGroup(CCommandGroup& group)
{
    group.expanded = !group.expanded;
    // Collapsing drops the selection flag of rows that are no longer visible. m_selected is not
    // adjusted here.
    if (!group.expanded) {
        for (CCommandRow& row : group.rows)
            row.selected = false;
    }
    // Toggling changes VisibleRowCount, so the scroll range must follow.
    UpdateScrollBar();
}

void CGroupListView::SendCommand(UINT command) const
{
    // 0 means the entry has no command of its own. The groups in BuildHomeView are built this way.
    if (command == 0)
        return;
    // The target is the view's grandparent. SendMessage is synchronous, so the command has been
    // handled before this returns.
    HWND frame = GetParent(m_hWnd);
    HWND mainWindow = frame ? GetParent(frame) : nullptr;
    if (mainWindow != nullptr)
        SendMessage(mainWindow, WM_COMMAND, command, 0);
}

void CGroupListView::UpdateScrollBar()
{
    // The range runs from 0 to the visible row count.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, VisibleRowCount(), 0, 0, 0 };
    info.nPage = static_cast<UINT>(std::max(PageRows(), 0));
    // Rows that all fit need no scrolling: a range within one page hides the bar.
    if (VisibleRowCount() <= PageRows() + 1) {
        info.nMax = 0;
        info.nPage = 1;
    }
    SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // A shorter list may leave the old position past its end.
    SetScrollPosition(ScrollPosition());
}

void CGroupListView::SetScrollPosition(int position)
{
    // Example: 10 visible rows and PageRows 4 give last = 7, so the position is clamped to 0..7.
    // With an empty list, last is negative and the bound becomes 0.
    int const last = VisibleRowCount() - PageRows() + 1;
    position = std::clamp(position, 0, std::max(last, 0));
    // Skipping an unchanged position avoids a needless repaint.
    if (position == ScrollPosition())
        return;
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0 };
    SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // FALSE skips erasing, because OnPaint fills the whole client area itself.
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool CGroupListView::OnSize(UINT, int, int)
{
    UpdateScrollBar();
    int const count = VisibleRowCount();
    // Keeps m_selected inside the visible rows; -1 always passes this test. With no rows it
    // becomes 0.
    if (m_selected >= count)
        m_selected = count > 0 ? count - 1 : 0;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CGroupListView::OnMouse(UINT message, WPARAM, LPARAM lParam)
{
    // Only the button release acts. Other mouse messages return false so they get their default
    // handling.
    if (message != WM_LBUTTONUP)
        return false;
    SetFocus(m_hWnd);
    std::vector<CVisibleRow> const rows = VisibleRows();
    int const y = GET_Y_LPARAM(lParam);
    // Example: scroll position 3, row height 40 and y = 95 give index 3 + 95/40 = 5.
    int const index = y < 0 ? -1 : ScrollPosition() + y / RowHeight();
    // A tap below the last row clears every selection and sets m_selected to -1.
    if (index < 0 || index >= static_cast<int>(rows.size())) {
        ClearSelection();
        m_selected = -1;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return true;
    }
    // Copied before ToggleGroup runs. Toggling adds and removes no rows, so the pointers stay
    // valid.
    CVisibleRow const row = rows[static_cast<std::size_t>(index)];
    SelectOnly(row);
    m_selected = index;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    // A child row sends its command, and a group with children toggles. A childless group sends
    // its own command, which SendCommand ignores when it is 0.
    if (row.row != nullptr)
        SendCommand(row.row->command);
    else if (!row.group->rows.IsEmpty())
        ToggleGroup(*row.group);
    else
        SendCommand(row.group->command);
    return true;
}

bool CGroupListView::OnKeyDown(UINT virtualKey, LPARAM lParam)
{
    // Left and Right go to the main window unchanged, with the original lParam. They count as
    // handled even when there is no main window.
    if (virtualKey == VK_LEFT || virtualKey == VK_RIGHT) {
        HWND frame = GetParent(m_hWnd);
        if (HWND mainWindow = frame ? GetParent(frame) : nullptr)
            SendMessage(mainWindow, WM_KEYDOWN, virtualKey, lParam);
        return true;
    }
    // Any other key returns false, leaving it to default processing.
    if (virtualKey != VK_UP && virtualKey != VK_DOWN && virtualKey != VK_RETURN)
        return false;
    std::vector<CVisibleRow> const rows = VisibleRows();
    int const count = static_cast<int>(rows.size());
    if (count == 0)
        return true;
    // Enter keeps the index. From -1, Down gives 0 and Up gives -2, which wraps to the last row.
    // Example: with 5 rows and m_selected 4, Down gives 5, which wraps to 0.
    int index = m_selected + (virtualKey == VK_DOWN ? 1 : virtualKey == VK_UP ? -1 : 0);
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    m_selected = index;
    CVisibleRow const row = rows[static_cast<std::size_t>(index)];
    SelectOnly(row);
    // On Enter a group's own command takes precedence over toggling, unlike a tap, which toggles
    // any group that has children.
    if (virtualKey == VK_RETURN) {
        if (row.row != nullptr)
            SendCommand(row.row->command);
        else if (row.group->command != 0)
            SendCommand(row.group->command);
        else
            ToggleGroup(*row.group);
    }
    // Keep the selected row in view.
    int const position = ScrollPosition();
    // At least 1, so a window shorter than two rows still scrolls to the selection.
    int const page = std::max(PageRows(), 1);
    // Example: position 3, page 4 and m_selected 8 give 8 >= 7, so the new position is 5 and rows
    // 5 to 8 are shown.
    if (m_selected < position)
        SetScrollPosition(m_selected);
    else if (m_selected >= position + page)
        SetScrollPosition(m_selected - page + 1);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CGroupListView::OnVScroll(int code, int position, HWND)
{
    // PageRows is used unclamped here; SetScrollPosition clamps every target.
    int const page = PageRows();
    int const current = ScrollPosition();
    int target = current;
    switch (code) {
    case SB_LINEUP: target = current - 1; break;
    case SB_LINEDOWN: target = current + 1; break;
    case SB_PAGEUP: target = current - page; break;
    case SB_PAGEDOWN: target = current + page; break;
    case SB_TOP: target = 0; break;
    // May be negative or past the end; SetScrollPosition clamps it.
    case SB_BOTTOM: target = VisibleRowCount() - page; break;
    case SB_THUMBTRACK:
    // The thumb position comes from the message argument, not from the scroll bar.
    case SB_THUMBPOSITION: target = position; break;
    // SB_ENDSCROLL and unknown codes change nothing but are still reported as handled.
    default: return true;
    }
    SetScrollPosition(target);
    return true;
}

bool CGroupListView::OnEraseBackground(HDC)
{
    // Painting covers the whole client area; erasing first would flicker.
    return true;
}

bool CGroupListView::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (hdc == nullptr)
        return true;
    // Created lazily and kept for every later paint until the destructor deletes it.
    if (m_background == nullptr)
        m_background = CreateSolidBrush(kWhite);
    RECT client {};
    GetClientRect(m_hWnd, &client);
    FillRect(hdc, &client, m_background);
    std::vector<CVisibleRow> const rows = VisibleRows();
    int const height = RowHeight();
    int top = client.top;
    // Painting starts at the row at the scroll position. It stops after the last row or once a
    // row's top reaches the bottom edge, so a partly visible last row is drawn and clipped.
    for (std::size_t i = static_cast<std::size_t>(std::max(ScrollPosition(), 0)); i < rows.size() && top < client.bottom;
         ++i) {
        RECT const bounds { client.left, top, client.right, top + height };
        // True only for the final row of the whole list, not for the last row on screen.
        PaintRow(hdc, rows[i], bounds, i + 1 == rows.size());
        top += height;
    }
    EndPaint(m_hWnd, &paint);
    return true;
}

void CGroupListView::PaintRow(HDC hdc, CVisibleRow const& row, RECT const& bounds, bool lastVisible) const
{
    CTheme const& theme = CTheme::Instance();
    bool const isChild = row.row != nullptr;
    bool const selected = isChild ? row.row->selected : row.group->selected;
    COLORREF const background = selected ? theme.SelectionColour() : kWhite;
    int const iconSize = IconSize();
    int const indent = isChild ? iconSize : 0;

    RECT fill = bounds;
    // The colour depends on the selection, so a brush is made and freed for each row.
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(hdc, &fill, brush);
    DeleteObject(brush);

    // Child rows get a separator unless they are the final row. Groups get one unless they are the
    // last group while collapsed. Child separators start at the indent.
    bool const line = isChild ? !lastVisible
                              : (row.group != &m_groups.Back() || row.group->expanded);
    if (line) {
        RECT edge { bounds.left + indent, bounds.top, bounds.right, bounds.bottom };
        DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT);
    }

    int const iconLeft = bounds.left + indent;
    int const iconTop = bounds.top + (bounds.bottom - bounds.top - iconSize) / 2;
    // -1 means no icon; only a childless group with command 0 ends with -1.
    int icon = -1;
    if (isChild)
        icon = kIconCommand;
    else if (!row.group->rows.IsEmpty())
        icon = row.group->expanded ? kIconGroupExpanded : kIconGroupCollapsed;
    else if (row.group->command != 0)
        icon = kIconCommand;
    if (icon >= 0)
        DrawSharedIcon(hdc, icon, iconSize, iconLeft, iconTop, background, false);

    CWideString const& title = isChild ? row.row->title : row.group->title;
    CWideString const& subtitle = isChild ? row.row->subtitle : row.group->subtitle;
    // The text starts one scaled pixel to the right of the icon.
    int const textLeft = iconLeft + iconSize + ScaleX(1);
    int const middle = (bounds.top + bounds.bottom) / 2;
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, background);
    SetTextColor(hdc, RGB(0, 0, 0));
    UINT const format = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // The previous font is saved and restored at the end, leaving the DC as it was found.
    HGDIOBJ const oldFont = SelectObject(hdc, theme.BoldFont());
    // The title fills the upper half, starting 2 scaled pixels down, and the subtitle fills the
    // lower half; DT_VCENTER centres each line in its half.
    RECT titleRect { textLeft, bounds.top + ScaleY(2), bounds.right, middle };
    DrawText(hdc, title.Ptr(), title.Length(), &titleRect, format);
    SelectObject(hdc, theme.NormalFont());
    RECT subtitleRect { textLeft, middle, bounds.right, bounds.bottom - ScaleY(1) };
    DrawText(hdc, subtitle.Ptr(), subtitle.Length(), &subtitleRect, format);
    SelectObject(hdc, oldFont);
}

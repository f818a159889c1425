// Stylus, keys and scroll requests of the tree view.
#include "platform/gui/controls/TreeViewInput.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/controls/ControlText.h"
#include "platform/gui/controls/TreeViewControl.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns stylus, key, character and scroll input into calls on the tree view control. A press
// records where and on which item it began and captures the stylus; moving past a small slop sends
// a drag notice instead, while a release sends NM_CLICK and, for a second tap on the already
// selected label, arms a timer that renames later. Each owner notice, and each control call that
// can reach the owner, is followed by an Alive check and a fresh lookup by handle. Keys go to the
// owner first and are acted on only when NM_KEYDOWN answers zero.
constexpr UINT_PTR kRenameTimer = 0x5456;
// A second tap on the selected item's label renames it once this long has
// passed without another tap.
constexpr UINT kRenameDelayMs = 500;

using Node = CTreeViewControl::Node;

}

CTreeViewInput::CTreeViewInput(CTreeViewControl& control)
    : CItemViewInput(control)
    , m_control(control)
{
}

// The timer fires once: it is killed at once and renames only when the remembered item still
// exists and is still selected.
bool CTreeViewInput::OnTimer(UINT_PTR id)
{
    if (id != kRenameTimer)
        return false;
    KillTimer(m_control.Window(), kRenameTimer);
    Node* node = m_control.Items().Find(m_renameItem);
    m_renameItem = nullptr;
    if (node && node == m_control.Selected())
        m_control.EditLabel(node);
    return true;
}

void CTreeViewInput::ToggleByUser(HTREEITEM item)
{
    Node* node = m_control.Items().Find(item);
    if (!node)
        return;
    // Judged before the toggle, since Expand changes the state.
    bool opening = !(node->m_state & TVIS_EXPANDED);
    m_control.Expand(node, TVE_TOGGLE);
    node = m_control.Items().Find(item);
    if (!opening || !node || !m_control.Alive() || !node->m_firstChild)
        return;
    // Show the new children, as many as fit below their parent.
    Node* last = node->m_firstChild;
    // Showing the last child and then the parent again scrolls as far as the children need while
    // keeping the parent on screen; when they cannot all fit, the parent wins.
    while (last->m_next)
        last = last->m_next;
    m_control.EnsureVisible(last);
    if (Node* again = m_control.Items().Find(item))
        m_control.EnsureVisible(again);
}

void CTreeViewInput::OnPointerDown(POINT point, WPARAM)
{
    HWND hwnd = m_control.Window();
    // Any new press cancels a pending rename.
    KillTimer(hwnd, kRenameTimer);
    m_renameItem = nullptr;
    // Read before SetFocus, so a tap that brings focus never leads to renaming.
    bool hadFocus = m_control.HasFocus();
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    if (!m_control.Alive())
        return;
    m_press = Press {};
    TVHITTESTINFO hit {};
    hit.pt = point;
    Node* node = m_control.HitTest(hit);
    HTREEITEM handle = CTreeItems::Handle(node);
    // A button tap opens or closes the item without changing the selection.
    if (node && (hit.flags & TVHT_ONITEMBUTTON)) {
        ToggleByUser(handle);
        return;
    }
    if (node && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) {
        bool wasSelected = node == m_control.Selected();
        // Renaming needs prior focus, an item already selected, a hit on its label and
        // TVS_EDITLABELS.
        m_press.m_mayRename = hadFocus && wasSelected && (hit.flags & TVHT_ONITEMLABEL)
                              && (m_control.Style() & TVS_EDITLABELS);
        m_control.Select(node, TVC_BYMOUSE);
        if (!m_control.Alive())
            return;
    }
    // Tap-and-hold asks the parent for a context menu instead of a tap; the
    // new selection shows while the stylus rests.
    UpdateWindow(hwnd);
    SHRGINFO gesture { sizeof(SHRGINFO), hwnd, point, SHRG_RETURNCMD };
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
        if (!m_control.Alive())
            return;
        NMRGINFO notice {};
        notice.ptAction = point;
        // dwItemSpec carries the handle value, zero when no item was hit.
        notice.dwItemSpec = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(handle));
        m_control.Notify(GN_CONTEXTMENU, notice.hdr);
        return;
    }
    if (!m_control.Alive())
        return;
    // The press becomes active only when no gesture was recognised; on empty space its item is
    // null, so it can never start a drag.
    m_press.m_active = true;
    m_press.m_at = point;
    m_press.m_item = handle;
    SetCapture(hwnd);
}

void CTreeViewInput::OnPointerMove(POINT point, WPARAM keys)
{
    if (!m_press.m_active || !m_press.m_item || !(keys & MK_LBUTTON))
        return;
    int slop = CSystemTheme::Scale(4);
    // Example: if Scale(4) is 4, a 3-pixel move stays a tap and a 5-pixel one starts a drag.
    if (std::abs(point.x - m_press.m_at.x) <= slop && std::abs(point.y - m_press.m_at.y) <= slop)
        return;
    HTREEITEM item = m_press.m_item;
    POINT at = m_press.m_at;
    // The press ends before the drag notice, so the later release sends no NM_CLICK.
    EndPress();
    Node* node = m_control.Items().Find(item);
    if (!node || (m_control.Style() & TVS_DISABLEDRAGDROP))
        return;
    NMTREEVIEW notice {};
    notice.action = TVC_BYMOUSE;
    notice.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    notice.itemNew.hItem = item;
    notice.itemNew.state = node->m_state;
    notice.itemNew.lParam = node->m_param;
    notice.ptDrag = at;
    m_control.Notify(TVN_BEGINDRAGW, notice.hdr);
}

void CTreeViewInput::OnPointerUp(POINT point)
{
    if (!m_press.m_active)
        return;
    // Copied before EndPress clears it.
    Press press = m_press;
    EndPress();
    NMHDR header {};
    m_control.Notify(NM_CLICK, header);
    if (!m_control.Alive())
        return;
    TVHITTESTINFO hit {};
    hit.pt = point;
    Node* node = m_control.HitTest(hit);
    // Rename is armed only when the release lands on the label of the same item the press began
    // on.
    if (press.m_mayRename && node && CTreeItems::Handle(node) == press.m_item && (hit.flags & TVHT_ONITEMLABEL)) {
        m_renameItem = press.m_item;
        SetTimer(m_control.Window(), kRenameTimer, kRenameDelayMs, nullptr);
    }
}

void CTreeViewInput::EndPress()
{
    bool captured = m_press.m_active;
    m_press = Press {};
    // Capture is released only while this window still holds it.
    if (captured && GetCapture() == m_control.Window())
        ReleaseCapture();
}

void CTreeViewInput::OnKeyDown(UINT key, LPARAM lParam)
{
    // The answer to TVN_KEYDOWN is not used; only NM_KEYDOWN can stop the key.
    NMTVKEYDOWN treeKey {};
    treeKey.wVKey = static_cast<WORD>(key);
    m_control.Notify(TVN_KEYDOWN, treeKey.hdr);
    if (!m_control.Alive())
        return;
    NMKEY commonKey {};
    commonKey.nVKey = key;
    commonKey.uFlags = static_cast<UINT>(HIWORD(lParam));
    if (m_control.Notify(NM_KEYDOWN, commonKey.hdr) || !m_control.Alive())
        return;

    CTreeItems& items = m_control.Items();
    const std::vector<Node*>& rows = items.Rows();
    if (rows.empty())
        return;
    Node* selected = m_control.Selected();
    int row = selected ? items.RowOf(selected) : -1;
    int last = static_cast<int>(rows.size()) - 1;
    auto selectRow = [&](int target) {
        target = std::clamp(target, 0, last);
        m_control.Select(items.Rows()[static_cast<std::size_t>(target)], TVC_BYKEYBOARD);
    };
    int page = std::max(1, m_control.VisibleRows());
    switch (key) {
    case VK_UP:
        selectRow(row < 0 ? 0 : row - 1);
        break;
    case VK_DOWN:
        selectRow(row < 0 ? 0 : row + 1);
        break;
    case VK_HOME:
        selectRow(0);
        break;
    case VK_END:
        selectRow(last);
        break;
    case VK_PRIOR:
        // Pages move one row fewer than are visible so the old edge row stays in view; with no
        // selection, -1 minus the page clamps to row 0.
        selectRow(row - (page - 1));
        break;
    case VK_NEXT:
        selectRow(row < 0 ? 0 : row + (page - 1));
        break;
    // Right and plus open a closed item; Right then moves into an open item's first child, while
    // plus does nothing more.
    case VK_RIGHT:
    case VK_ADD:
        if (!selected)
            selectRow(0);
        else if (!(selected->m_state & TVIS_EXPANDED) && m_control.MayHaveChildren(*selected))
            ToggleByUser(CTreeItems::Handle(selected));
        else if (key == VK_RIGHT && selected->m_firstChild)
            m_control.Select(selected->m_firstChild, TVC_BYKEYBOARD);
        break;
    case VK_LEFT:
    case VK_SUBTRACT:
    case VK_BACK:
        // Left and minus close an open item; otherwise Left and Backspace go to the parent.
        // Backspace never collapses and minus never moves.
        if (!selected)
            selectRow(0);
        else if ((selected->m_state & TVIS_EXPANDED) && key != VK_BACK)
            m_control.Expand(selected, TVE_COLLAPSE);
        else if (key != VK_SUBTRACT && selected->m_parent)
            m_control.Select(selected->m_parent, TVC_BYKEYBOARD);
        break;
    case VK_RETURN: {
        NMHDR header {};
        m_control.Notify(NM_RETURN, header);
        break;
    }
    case VK_F2:
        if (selected)
            m_control.EditLabel(selected);
        break;
    default:
        break;
    }
}

void CTreeViewInput::OnCharacter(wchar_t character)
{
    // Control characters never search.
    if (character < L' ')
        return;
    // No value means the search stays put; true starts after the selected row, false at it.
    std::optional<bool> moveOn = m_search.Type(character, GetMessageTime());
    if (!moveOn)
        return;
    CTreeItems& items = m_control.Items();
    // Handles are copied first because DisplayText may ask the owner, who can change the rows.
    std::vector<HTREEITEM> rows;
    for (Node* node : items.Rows())
        rows.push_back(CTreeItems::Handle(node));
    if (rows.empty())
        return;
    int start = m_control.Selected() ? items.RowOf(m_control.Selected()) : -1;
    // Wraps round the list. Example: 10 rows, selection at row 8, moving on: rows 9, 0, 1 and so
    // on through 8 are tried.
    std::size_t first = static_cast<std::size_t>(std::max(0, *moveOn ? start + 1 : start));
    for (std::size_t step = 0; step < rows.size(); ++step) {
        HTREEITEM row = rows[(first + step) % rows.size()];
        Node* node = items.Find(row);
        if (!node)
            continue;
        std::wstring text = m_control.DisplayText(*node);
        node = items.Find(row);
        if (!m_control.Alive())
            return;
        if (node && NameStartsWith(text, m_search.Prefix())) {
            m_control.Select(node, TVC_BYKEYBOARD);
            return;
        }
    }
}

void CTreeViewInput::OnScroll(int bar, UINT code)
{
    if (bar != SB_VERT)
        return;
    int top = m_control.TopRow();
    int page = std::max(1, m_control.VisibleRows());
    switch (code) {
    case SB_LINEUP:
        top -= 1;
        break;
    case SB_LINEDOWN:
        top += 1;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        // The row count overshoots on purpose; ScrollToRow clamps it to the last full page.
        top = static_cast<int>(m_control.Items().Rows().size());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info {};
        info.cbSize = sizeof(info);
        // Thumb codes read the live track position rather than the stored position.
        info.fMask = SIF_TRACKPOS;
        if (!GetScrollInfo(m_control.Window(), SB_VERT, &info))
            return;
        top = info.nTrackPos;
        break;
    }
    default:
        return;
    }
    m_control.ScrollToRow(top);
}

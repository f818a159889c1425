// Stylus, keys and scroll requests of the list view.
#include "platform/gui/controls/ListViewInput.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/controls/ListViewControl.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns stylus, key, character and scroll-bar input into selection, focus, scrolling and
// notifications on a CListViewControl. A press stores its starting point in m_press and captures
// the stylus. Moving past a small slop turns the press into a drag notice, while releasing it
// reports a click and then either activates the item or arms a timer that later starts a rename.
// EndPress clears the press and releases capture. Focus changes and notifications can destroy the
// control, so work resumes only after Alive() checks.
constexpr UINT_PTR kHoverTimer = 0x4C56;
// OnTimer handles only these two ids and returns false for any other.
constexpr UINT_PTR kRenameTimer = 0x4C57;
// A tap on the label of the only selected item renames it once this long
// has passed without a second tap (which would rather open the item).
constexpr UINT kRenameDelayMs = 500;
// Used when SetHoverTime is given -1.
constexpr DWORD kDefaultHoverMs = 400;

// GetKeyState is negative while the key is down, as of the message being handled.
bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Control() { return GetKeyState(VK_CONTROL) < 0; }

// Shift, Control and Alt as LVKF flags for click and activate notices.
UINT KeyFlags()
{
    return (Shift() ? LVKF_SHIFT : 0) | (Control() ? LVKF_CONTROL : 0) | (GetKeyState(VK_MENU) < 0 ? LVKF_ALT : 0);
}

}

DWORD CListViewInput::SetHoverTime(DWORD milliseconds)
{
    DWORD old = m_hoverTime;
    // Returns the previous time. -1 restores the default hover time.
    m_hoverTime = milliseconds == static_cast<DWORD>(-1) ? kDefaultHoverMs : milliseconds;
    return old;
}

CListViewInput::CListViewInput(CListViewControl& control)
    : CItemViewInput(control)
    , m_control(control)
{
}

// --- Stylus -----------------------------------------------------------------------

void CListViewInput::OnPointerDown(POINT point, WPARAM keys)
{
    HWND hwnd = m_control.Window();
    // A new press cancels any rename armed by an earlier tap.
    KillTimer(hwnd, kRenameTimer);
    m_renameItem = -1;
    // Focus is read before SetFocus, so a rename is offered only when the control already had
    // focus at the tap.
    bool hadFocus = m_control.HasFocus();
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    if (!m_control.Alive())
        return;
    m_press = Press {};
    m_press.m_at = point;

    RECT area = m_control.ItemsArea();
    if (point.y < area.top) {
        // The column header: a tap on a column is reported at pointer-up.
        if (!(m_control.Style() & LVS_NOSORTHEADER)) {
            m_press.m_active = true;
            // The column is looked up at content x, so the header follows sideways scrolling. The
            // click counts only if pointer-up lands on the same column.
            m_press.m_headerColumn = m_control.Columns().ColumnAt(point.x + m_control.Origin().x);
            SetCapture(hwnd);
        }
        return;
    }

    LVHITTESTINFO hit {};
    hit.pt = point;
    // The hit test goes through the window message. iItem is -1 when no item is hit.
    SendMessage(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    int index = hit.iItem;
    bool shift = (keys & MK_SHIFT) != 0;
    bool control = (keys & MK_CONTROL) != 0;
    bool single = (m_control.Style() & LVS_SINGLESEL) != 0;
    const CListItems& items = m_control.Items();
    // Tapping empty space clears the selection unless Shift or Control is held. In single-select
    // mode the item becomes the only selection. Control toggles the item, and Shift selects from
    // the selection mark, or from the item when there is no mark, to the item.
    if (index < 0) {
        if (!shift && !control)
            m_control.DeselectAll();
    } else if (single) {
        m_control.SelectOnly(index);
    } else if (control) {
        // With both bits in the mask, passing only LVIS_FOCUSED clears the selection of a selected
        // item, while an unselected one gains both.
        bool selected = (items.At(index).m_state & LVIS_SELECTED) != 0;
        m_control.ChangeState(index, selected ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        m_control.SetSelectionMark(index);
    } else if (shift) {
        int mark = m_control.SelectionMark() >= 0 ? m_control.SelectionMark() : index;
        m_control.SelectRange(mark, index);
        m_control.SetFocusItem(index);
        m_control.SetSelectionMark(mark);
    } else {
        UINT state = items.At(index).m_state;
        bool selected = (state & LVIS_SELECTED) != 0;
        // A rename is a candidate only for a tap on the label of the single selected, focused
        // item, in an already focused control with editable labels and one-click activation off.
        m_press.m_mayRename = hadFocus && selected && (state & LVIS_FOCUSED) && items.SelectedCount() == 1
                              && (hit.flags & LVHT_ONITEMLABEL) && (m_control.Style() & LVS_EDITLABELS)
                              && !(m_control.ExtendedStyle() & LVS_EX_ONECLICKACTIVATE);
        // A tap on an item that is already selected keeps the whole selection until pointer-up. If
        // the press turns into a drag, EndPress clears m_selectOnUp and the selection stays whole.
        if (selected) {
            m_press.m_selectOnUp = true;
            m_control.SetFocusItem(index);
            m_control.SetSelectionMark(index);
        } else {
            m_control.SelectOnly(index);
        }
    }
    if (!m_control.Alive())
        return;
    if (index >= 0)
        m_control.EnsureVisible(index, true);

    // Tap-and-hold asks the parent for a context menu instead of a tap; the
    // new selection shows while the stylus rests.
    UpdateWindow(hwnd);
    SHRGINFO gesture { sizeof(SHRGINFO), hwnd, point, SHRG_RETURNCMD };
    // With SHRG_RETURNCMD the gesture result is returned to the caller. A completed hold asks the
    // parent for a menu, and the press is never tracked.
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
        if (!m_control.Alive())
            return;
        NMRGINFO notice {};
        notice.ptAction = point;
        // The hit item, or -1 cast to DWORD when the hold was on empty space.
        notice.dwItemSpec = static_cast<DWORD>(index);
        m_control.Notify(GN_CONTEXTMENU, notice.hdr);
        return;
    }
    if (!m_control.Alive())
        return;
    // Only a press that did not become a context menu is tracked and captures the stylus.
    m_press.m_active = true;
    m_press.m_item = index;
    SetCapture(hwnd);
}

void CListViewInput::OnPointerMove(POINT point, WPARAM keys)
{
    HWND hwnd = m_control.Window();
    DWORD extended = m_control.ExtendedStyle();
    // Without a press, movement only tracks the hot item. Under track select, each change of hot
    // item to an item restarts the hover timer.
    if (!m_press.m_active) {
        if (!(extended & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE)))
            return;
        LVHITTESTINFO hit {};
        hit.pt = point;
        int index = static_cast<int>(SendMessage(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (index != m_control.HotItem()) {
            m_control.SetHotItem(index);
            if ((extended & LVS_EX_TRACKSELECT) && index >= 0)
                SetTimer(hwnd, kHoverTimer, m_hoverTime, nullptr);
        }
        return;
    }
    // A drag needs a press that began on an item, with the button still down.
    if (m_press.m_item < 0 || !(keys & MK_LBUTTON))
        return;
    int slop = CSystemTheme::Scale(4);
    // Moves of up to a scaled 4 pixels in each direction still count as a tap.
    if (std::abs(point.x - m_press.m_at.x) <= slop && std::abs(point.y - m_press.m_at.y) <= slop)
        return;
    // The stylus left the item it went down on: the owner takes the drag.
    int item = m_press.m_item;
    POINT at = m_press.m_at;
    // The press data is copied before EndPress clears it and releases capture.
    EndPress();
    NMLISTVIEW notice {};
    notice.iItem = item;
    notice.ptAction = at;
    notice.lParam = m_control.Items().Valid(item) ? m_control.Items().At(item).m_param : 0;
    m_control.Notify(LVN_BEGINDRAG, notice.hdr);
}

void CListViewInput::OnPointerUp(POINT point)
{
    if (!m_press.m_active)
        return;
    // The press is copied, then ended, so capture is released before any notice is sent.
    Press press = m_press;
    EndPress();
    HWND hwnd = m_control.Window();
    // A press that began on the header, or a release over it, is handled as a header tap.
    // LVN_COLUMNCLICK is sent only when the release column matches the press column.
    if (press.m_headerColumn >= 0 || point.y < m_control.ItemsArea().top) {
        int column = m_control.Columns().ColumnAt(point.x + m_control.Origin().x);
        if (column >= 0 && column == press.m_headerColumn) {
            NMLISTVIEW notice {};
            notice.iItem = -1;
            notice.iSubItem = column;
            m_control.Notify(LVN_COLUMNCLICK, notice.hdr);
        }
        return;
    }
    LVHITTESTINFO hit {};
    hit.pt = point;
    int index = static_cast<int>(SendMessage(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Runs the SelectOnly deferred at press time, only when the release is on the same item.
    if (press.m_selectOnUp && index == press.m_item)
        m_control.SelectOnly(index);
    if (!m_control.Alive())
        return;
    // NM_CLICK is sent for every release over the items area, with iItem -1 on empty space.
    NMITEMACTIVATE click {};
    click.iItem = index;
    click.ptAction = point;
    click.uKeyFlags = KeyFlags();
    m_control.Notify(NM_CLICK, click.hdr);
    if (!m_control.Alive())
        return;
    // Both outcomes need the release on the pressed item. One-click activation wins, and a rename
    // only arms the timer, which a new press within the delay cancels.
    if (index >= 0 && index == press.m_item && (m_control.ExtendedStyle() & LVS_EX_ONECLICKACTIVATE))
        Activate(index, point, KeyFlags());
    else if (index >= 0 && index == press.m_item && press.m_mayRename) {
        m_renameItem = index;
        SetTimer(hwnd, kRenameTimer, kRenameDelayMs, nullptr);
    }
}

void CListViewInput::EndPress()
{
    bool captured = m_press.m_active;
    m_press = Press {};
    // Capture is released only if this press took it and the window still holds it.
    if (captured && GetCapture() == m_control.Window())
        ReleaseCapture();
}

void CListViewInput::Activate(int index, POINT point, UINT keyFlags)
{
    NMITEMACTIVATE notice {};
    notice.iItem = index;
    notice.ptAction = point;
    notice.uKeyFlags = keyFlags;
    // Old and new state are both the item's current state. For an invalid index, they and lParam
    // stay zero.
    if (m_control.Items().Valid(index)) {
        notice.uNewState = m_control.Items().At(index).m_state;
        notice.uOldState = notice.uNewState;
        notice.lParam = m_control.Items().At(index).m_param;
    }
    m_control.Notify(LVN_ITEMACTIVATE, notice.hdr);
}

bool CListViewInput::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer && id != kRenameTimer)
        return false;
    HWND hwnd = m_control.Window();
    // Both timers fire once: each is killed when it arrives.
    KillTimer(hwnd, id);
    if (id == kRenameTimer) {
        int index = m_renameItem;
        m_renameItem = -1;
        const CListItems& items = m_control.Items();
        // The rename goes ahead only if the item is still both selected and focused.
        if (items.Valid(index) && (items.At(index).m_state & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
            m_control.EditLabel(index);
        return true;
    }
    // Track select: the item the stylus rests on becomes the selection.
    int hot = m_control.HotItem();
    // The hovered item becomes the only selection unless a press is under way or it is already
    // selected.
    if (hot >= 0 && !m_press.m_active && !(m_control.Items().At(hot).m_state & LVIS_SELECTED))
        m_control.SelectOnly(hot);
    return true;
}

// --- Keys ---------------------------------------------------------------------------

void CListViewInput::OnKeyDown(UINT key, LPARAM lParam)
{
    NMLVKEYDOWN listKey {};
    listKey.wVKey = static_cast<WORD>(key);
    m_control.Notify(LVN_KEYDOWN, listKey.hdr);
    if (!m_control.Alive())
        return;
    NMKEY commonKey {};
    commonKey.nVKey = key;
    commonKey.uFlags = static_cast<UINT>(HIWORD(lParam));
    // A nonzero NM_KEYDOWN result means the parent handled the key, and the default handling
    // stops.
    if (m_control.Notify(NM_KEYDOWN, commonKey.hdr) || !m_control.Alive())
        return;

    const CListItems& items = m_control.Items();
    int count = items.Count();
    int focused = items.Focused();
    // Shift extends the selection only in multi-select controls.
    bool shift = Shift() && !(m_control.Style() & LVS_SINGLESEL);
    bool control = Control();
    using Direction = CListLayout::Direction;
    // Does nothing with no items. Without focus, the first item takes it; otherwise focus moves to
    // the layout's neighbour in that direction, and a negative neighbour at an edge leaves it
    // where it is.
    auto step = [&](Direction direction) {
        if (count == 0)
            return;
        if (focused < 0) {
            MoveFocus(0, shift, control);
            return;
        }
        int next = m_control.Layout()->Neighbour(focused, direction);
        if (next >= 0)
            MoveFocus(next, shift, control);
    };
    switch (key) {
    case VK_UP:
        step(Direction::Up);
        break;
    case VK_DOWN:
        step(Direction::Down);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (m_control.ViewStyle() == LVS_REPORT) {
            // Rows have nothing beside them: the columns scroll instead.
            int line = m_control.Layout()->LineStep().cx;
            m_control.ScrollBy(key == VK_LEFT ? -line : line, 0);
        } else {
            step(key == VK_LEFT ? Direction::Left : Direction::Right);
        }
        break;
    case VK_HOME:
        if (count > 0)
            MoveFocus(0, shift, control);
        break;
    case VK_END:
        if (count > 0)
            MoveFocus(count - 1, shift, control);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (count > 0)
            MoveFocus(PageTarget(focused, key == VK_NEXT), shift, control);
        break;
    case VK_SPACE:
        if (items.Valid(focused)) {
            // The XOR flips the item's selected bit, and the mask limits the change to that bit.
            // Plain Space selects without clearing other items.
            if (control)
                m_control.ChangeState(focused, (items.At(focused).m_state & LVIS_SELECTED) ^ LVIS_SELECTED,
                                      LVIS_SELECTED);
            else
                m_control.ChangeState(focused, LVIS_SELECTED, LVIS_SELECTED);
            m_control.SetSelectionMark(focused);
        }
        break;
    case VK_RETURN: {
        NMHDR header {};
        m_control.Notify(NM_RETURN, header);
        // Focus is read again after NM_RETURN rather than taken from before the notice.
        if (m_control.Alive() && items.Valid(items.Focused()))
            Activate(items.Focused(), POINT {}, KeyFlags());
        break;
    }
    case VK_F2:
        if (items.Valid(focused))
            m_control.EditLabel(focused);
        break;
    default:
        break;
    }
}

// Returns the index that Page Up or Page Down moves to. In report view, with top row 10, a page of
// 8 and 50 items, last is 17: Page Down from 12 goes to 17, and from 17 to 24. Other views move a
// whole page of items, clamped to the first or last item.
int CListViewInput::PageTarget(int focused, bool down)
{
    int count = m_control.Items().Count();
    if (focused < 0)
        return 0;
    int page = std::max(1, m_control.PageItemCount());
    if (m_control.ViewStyle() == LVS_REPORT) {
        // The first press goes to the edge of the rows in view, the next one
        // a page further.
        int first = static_cast<int>(SendMessage(m_control.Window(), LVM_GETTOPINDEX, 0, 0));
        int last = std::min(count - 1, first + page - 1);
        if (down)
            return focused < last ? last : std::min(count - 1, focused + page - 1);
        return focused > first ? first : std::max(0, focused - (page - 1));
    }
    return down ? std::min(count - 1, focused + page) : std::max(0, focused - page);
}

void CListViewInput::MoveFocus(int index, bool shift, bool control)
{
    // Shift selects from the mark, or from the target when there is no mark, to the target and
    // keeps the mark. Control moves focus alone, and otherwise the target becomes the only
    // selection.
    if (!m_control.Items().Valid(index))
        return;
    if (shift) {
        int mark = m_control.SelectionMark() >= 0 ? m_control.SelectionMark() : index;
        m_control.SelectRange(mark, index);
        m_control.SetFocusItem(index);
        m_control.SetSelectionMark(mark);
    } else if (control) {
        m_control.SetFocusItem(index);
    } else {
        m_control.SelectOnly(index);
    }
    if (m_control.Alive())
        m_control.EnsureVisible(index, false);
}

void CListViewInput::OnCharacter(wchar_t character)
{
    // Characters below space are ignored, as is typing into an empty list.
    if (character < L' ' || m_control.Items().Count() == 0)
        return;
    std::optional<bool> moveOn = m_search.Type(character, GetMessageTime());
    // An empty result runs no search; otherwise moveOn chooses where the search starts.
    if (!moveOn)
        return;
    int focused = m_control.Items().Focused();
    LVFINDINFO find {};
    find.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.psz = m_search.Prefix().c_str();
    // The search starts after the item it starts at; a longer prefix may
    // still match the focused item itself.
    int start = *moveOn ? focused : focused - 1;
    // LVFI_WRAP lets the search go on from the first item after passing the last.
    int found = static_cast<int>(SendMessage(m_control.Window(), LVM_FINDITEM, static_cast<WPARAM>(start),
                                             reinterpret_cast<LPARAM>(&find)));
    if (found >= 0)
        MoveFocus(found, false, false);
}

// --- Scroll bars --------------------------------------------------------------------

void CListViewInput::OnScroll(int bar, UINT code)
{
    HWND hwnd = m_control.Window();
    std::shared_ptr<const CListLayout> layout = m_control.Layout();
    bool vertical = bar == SB_VERT;
    int line = vertical ? layout->LineStep().cy : layout->LineStep().cx;
    SIZE view = layout->Metrics().m_view;
    // The page is the view rounded down to whole lines but never less than one line: a view 230
    // high with rows of 20 gives a page of 220.
    int page = std::max(line, static_cast<int>(vertical ? view.cy : view.cx));
    // Whole rows (or list columns) to a page, so a page never cuts one in two.
    if (line > 0)
        page = std::max(line, page / line * line);
    SIZE content = layout->ContentSize();
    POINT origin = m_control.Origin();
    // position refers to this bar's axis of the origin copy, so each case edits only that axis.
    LONG& position = vertical ? origin.y : origin.x;
    switch (code) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= page;
        break;
    case SB_PAGEDOWN:
        position += page;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        // Aims at the content's end; ScrollTo's clamp brings it back to MaxOrigin.
        position = vertical ? content.cy : content.cx;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        if (!GetScrollInfo(hwnd, bar, &info))
            return;
        // nTrackPos is the thumb's position during the drag, in the same pixel units as the
        // origin.
        position = info.nTrackPos;
        break;
    }
    // Any other code leaves the view where it is.
    default:
        return;
    }
    // ScrollTo clamps and snaps, so a step that overshoots either end is pulled back into range.
    m_control.ScrollTo(origin);
}

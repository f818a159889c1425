// CFolderViewWindow: the list control's input. The subclassed list hands its
// pointer input to the pane as notifications; taps select with an anchor
// (Shift takes the range from it, Ctrl toggles one item), a drag selects the
// range it covers, a tap on a single unselected item opens it at pointer-up,
// and tap-and-hold opens the pane's context menu. Keys at the list's edges
// wrap the selection or hand the focus to the main frame.
#include "shell/FolderViewWindow.h"

#include "platform/gui/AygShell.h"
#include "shell/MainFrame.h"
#include "shell/PaneOperations.h"

#include <algorithm>
#include <cwchar>

namespace {

// The pointer notifications of the subclassed list.
struct CListPointer {
    // The header comes first, so the WM_NOTIFY receiver can read the structure as an NMHDR and
    // cast it on by its code.
    NMHDR hdr;
    // The pointer in the list's client coordinates, taken from the mouse message's lParam.
    POINT point;
};

// From a context-menu gesture or a drag over several items to the next
// pointer-up: that pointer-up neither selects nor opens. One for the process.
bool g_suppressTap = false;

// The high bit of GetKeyState is set while the key is down.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}

LRESULT CALLBACK CFolderViewWindow::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pane = reinterpret_cast<CFolderViewWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // Until the pane is stored in the list's user data, or without the list's former procedure,
    // messages go to DefWindowProc.
    if (!pane || !pane->m_listProc)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return pane->OnListMessage(message, wParam, lParam);
}

LRESULT CFolderViewWindow::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND const list = m_list.Handle();
    switch (message) {
    case WM_KEYDOWN:
        if (OnListKey(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // While a label is being edited, no pointer notifications reach the pane.
        if (m_labelEditing) {
            // The edit control needs the pointer; pointer-up ends the editing state.
            LRESULT const result = CallWindowProc(m_listProc, list, message, wParam, lParam);
            if (message == WM_LBUTTONUP)
                m_labelEditing = false;
            return result;
        }
        if (message == WM_LBUTTONDOWN) {
            // The capture keeps move and up messages coming to the list after the stylus leaves
            // it; OnPointerUp releases it.
            SetCapture(list);
            m_pointerDown = true;
            SendPointerNotification(kListPointerDown, lParam);
        } else if (message == WM_MOUSEMOVE) {
            // Moves without a press are not reported, so hovering never selects.
            if (m_pointerDown)
                SendPointerNotification(kListPointerMove, lParam);
        } else {
            m_pointerDown = false;
            SendPointerNotification(kListPointerUp, lParam);
        }
        // The list's own procedure never sees these pointer messages; the pane alone does the
        // selecting.
        return 0;
    case WM_SETFOCUS:
        // Focus arriving during a press keeps the editing state; otherwise it ends it.
        if (!m_pointerDown)
            m_labelEditing = false;
        break;
    default: break;
    }
    return CallWindowProc(m_listProc, list, message, wParam, lParam);
}

void CFolderViewWindow::FocusMainFrame(UINT key)
{
    // Without a main frame the key is dropped.
    if (!MainFrameExists())
        return;
    HWND const frame = MainFrame().Handle();
    SetFocus(frame);
    // Key 0 moves only the focus.
    if (key)
        SendMessage(frame, WM_KEYDOWN, key, 0);
}

bool CFolderViewWindow::OnListKey(UINT key)
{
    int const count = m_list.ItemCount();
    bool const report = IsReportView();
    if (key == VK_LEFT || key == VK_RIGHT) {
        // Left and Right leave the list in report view, or when there are at most two items;
        // otherwise the list handles them.
        if (report || count <= 2) {
            FocusMainFrame(key);
            return true;
        }
        return false;
    }
    if ((key == VK_UP || key == VK_DOWN) && count > 0) {
        // The first selected position; with nothing selected it is -1 and matches neither edge.
        int const first = m_list.NextItem(-1, LVNI_SELECTED);
        bool const atEdge = key == VK_UP ? first == 0 : first == count - 1;
        if (atEdge) {
            if (key == VK_DOWN)
                FocusMainFrame(0);
            if (report) {
                // Item 0 and the last item exchange their selected and focused state.
                int const target = key == VK_UP ? count - 1 : 0;
                m_list.SetItemState(first, 0, LVIS_SELECTED | LVIS_FOCUSED);
                m_list.SetItemState(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                m_list.EnsureVisible(target);
            } else {
                // Outside report view, reaching an edge hands the focus to the main frame.
                FocusMainFrame(0);
            }
            return true;
        }
    }
    // An empty list swallows every key but Left and Right.
    return count == 0;
}

void CFolderViewWindow::SendPointerNotification(UINT code, LPARAM lParam)
{
    CListPointer notice {};
    notice.hdr.hwndFrom = m_list.Handle();
    // The list as hwndFrom and its control ID as idFrom let OnNotify recognise the notice as
    // coming from its own list.
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_list.Handle()));
    notice.hdr.code = code;
    notice.point = POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    // Sent, not posted: the notice lives on this stack and is handled before SendMessage returns.
    SendMessage(m_hWnd, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

Int32 CFolderViewWindow::ItemAt(int position) const
{
    // Positions outside the table answer -1 instead of an item.
    if (position < 0 || static_cast<std::size_t>(position) >= m_itemAt.size())
        return -1;
    return m_itemAt[static_cast<std::size_t>(position)];
}

void CFolderViewWindow::WriteSelectedState(int position, bool selected)
{
    bool const writing = m_writingStates;
    // While this is set, the LVN_ITEMCHANGED notifications that SetItemState sends are ignored in
    // OnNotify, so writing the list does not flow back into the panel's flags; the former value is
    // restored for nested writes.
    m_writingStates = true;
    m_list.SetItemState(position, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
    m_writingStates = writing;
}

void CFolderViewWindow::SyncSelection(std::vector<Int32> const& items)
{
    for (Int32 item : items) {
        // Items with no position in the table are skipped.
        if (item >= 0 && static_cast<std::size_t>(item) < m_positionOf.size())
            WriteSelectedState(m_positionOf[static_cast<std::size_t>(item)], m_panel.IsSelected(item));
    }
}

void CFolderViewWindow::RefreshSelectionDisplay()
{
    if (!m_list.Handle())
        return;
    for (int position = 0; position < static_cast<int>(m_itemAt.size()); ++position) {
        // Only positions whose shown state differs from the panel's flag are written.
        bool const wanted = m_panel.IsSelected(ItemAt(position));
        bool const shown = (m_list.ItemState(position, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        if (wanted != shown)
            WriteSelectedState(position, wanted);
    }
    // The whole list is redrawn without first erasing its background.
    InvalidateRect(m_list.Handle(), nullptr, FALSE);
}

// Runs a change of the selection flags and shows the items whose flag changed.
template<typename Change>
void CFolderViewWindow::ChangeSelection(Change change)
{
    // std::set_symmetric_difference needs FlaggedItems sorted; its result is every item whose flag
    // changed either way. Example: before {2,5}, after {5,7} gives {2,7}.
    std::vector<Int32> const before = m_panel.FlaggedItems();
    change();
    std::vector<Int32> const after = m_panel.FlaggedItems();
    std::vector<Int32> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    SyncSelection(changed);
}

void CFolderViewWindow::TapHandling(int position)
{
    ChangeSelection([&] {
        // A tap beside the items clears the selection and the anchor.
        if (position < 0) {
            m_panel.DeselectAll();
            m_panel.SetAnchor(-1);
            return;
        }
        Int32 const item = ItemAt(position);
        int const anchor = m_panel.Anchor();
        // Shift with an anchor selects exactly the range and keeps the anchor. Example: anchor 6
        // and a tap at 3 select positions 3 to 6, and a later Shift-tap still counts from 6.
        if (KeyHeld(VK_SHIFT) && anchor >= 0) {
            m_panel.DeselectAll();
            for (int at = std::min(anchor, position); at <= std::max(anchor, position); ++at)
                m_panel.SetSelected(ItemAt(at), true);
            return;
        }
        // Otherwise the tapped position becomes the anchor; Ctrl toggles its item, and a plain tap
        // selects it without touching the others.
        m_panel.SetAnchor(position);
        m_panel.SetSelected(item, KeyHeld(VK_CONTROL) ? !m_panel.IsSelected(item) : true);
    });
}

void CFolderViewWindow::SelectRange(int position)
{
    int const anchor = m_panel.Anchor();
    // Without an anchor, or with the pointer off the items, no range is drawn.
    if (anchor < 0 || position < 0)
        return;
    ChangeSelection([&] {
        // Clearing first unselects items that a shrinking drag has left behind.
        m_panel.DeselectAll();
        for (int at = std::min(anchor, position); at <= std::max(anchor, position); ++at)
            m_panel.SetSelected(ItemAt(at), true);
    });
}

void CFolderViewWindow::OnPointerDown(POINT point)
{
    // A new press starts afresh: a menu may have taken the last pointer-up.
    g_suppressTap = false;
    int const position = m_list.HitTest(point);
    // A press beside the items clears the selection at once.
    if (position < 0) {
        TapHandling(-1);
    } else if (!(m_list.ItemState(position, LVIS_SELECTED) & LVIS_SELECTED) && !KeyHeld(VK_CONTROL)) {
        // An unselected item is tapped alone (with Ctrl it joins the
        // selection at pointer-up instead).
        ChangeSelection([&] { m_panel.DeselectAll(); });
        TapHandling(position);
        // The list's own focus is set too, so the focus rectangle follows the tap.
        m_list.SetItemState(position, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(position);
    }
    // The new selection shows while the stylus rests.
    UpdateWindow(m_list.Handle());
    // With SHRG_RETURNCMD, SHRecognizeGesture waits while the stylus is held and returns
    // GN_CONTEXTMENU for tap-and-hold instead of sending a message.
    SHRGINFO gesture {};
    gesture.cbSize = sizeof gesture;
    gesture.hwndClient = m_list.Handle();
    gesture.ptDown = point;
    gesture.dwFlags = SHRG_RETURNCMD;
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
        // The menu consumes this press, so its pointer-up must not tap.
        g_suppressTap = true;
        POINT screen = point;
        ClientToScreen(m_list.Handle(), &screen);
        ShowContextMenu(screen);
    }
}

void CFolderViewWindow::OnPointerMove(POINT point)
{
    int const anchor = m_panel.Anchor();
    int const position = m_list.HitTest(point);
    if (anchor < 0 || position < 0)
        return;
    SelectRange(position);
    // A move that stays on the anchor's item still counts as a tap. Example: anchor 2 and the
    // pointer over position 5 select positions 2 to 5, and pointer-up then neither selects nor
    // opens.
    if (position != anchor)
        g_suppressTap = true;
}

void CFolderViewWindow::OnPointerUp(POINT point)
{
    ReleaseCapture();
    if (!g_suppressTap) {
        // When exactly one item is selected after the tap, it is opened. Example: a plain tap on
        // an unselected item leaves it alone selected and opens it; a tap on one of three selected
        // items keeps all three selected and opens nothing.
        TapHandling(m_list.HitTest(point));
        if (m_list.SelectedCount() == 1)
            OpenSelectedItems();
    }
    // This is cleared in every case, so a suppression covers only this one pointer-up.
    g_suppressTap = false;
}

bool CFolderViewWindow::OnNotify(WPARAM, LPARAM lParam, LRESULT& result)
{
    auto const* header = reinterpret_cast<NMHDR const*>(lParam);
    // Only notifications from this pane's own list are handled.
    if (!header || !m_list.Handle() || header->hwndFrom != m_list.Handle())
        return false;
    // Texts and icons are always answered: the list may paint at any time.
    if (header->code == LVN_GETDISPINFO) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        // The list item's lParam holds the panel's item.
        Int32 const item = static_cast<Int32>(info->item.lParam);
        // Text is copied only when the list asked for it and gave a buffer, and it is cut to leave
        // room for the terminator. Example: cchTextMax 5 and the text "abcdefg" give "abcd".
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            CWideString const text = m_panel.CellText(item, info->item.iSubItem);
            int const length = std::min(text.Length(), info->item.cchTextMax - 1);
            std::wmemcpy(info->item.pszText, text.Ptr(), static_cast<std::size_t>(length));
            info->item.pszText[length] = 0;
        }
        if (info->item.mask & LVIF_IMAGE)
            info->item.iImage = m_panel.ItemIcon(item);
        result = 0;
        return true;
    }
    // With the panel's notifications off, everything else goes to default handling.
    if (!m_panel.NotificationsOn())
        return false;
    switch (header->code) {
    case kListPointerDown: OnPointerDown(reinterpret_cast<CListPointer const*>(lParam)->point); return true;
    case kListPointerMove: OnPointerMove(reinterpret_cast<CListPointer const*>(lParam)->point); return true;
    case kListPointerUp: OnPointerUp(reinterpret_cast<CListPointer const*>(lParam)->point); return true;
    case NM_RETURN:
        // Enter taps the focused item and opens it when it is then the only one selected.
        TapHandling(m_list.NextItem(-1, LVNI_FOCUSED));
        if (m_list.SelectedCount() == 1)
            OpenSelectedItems();
        return true;
    case NM_KEYDOWN: {
        UINT const key = reinterpret_cast<NMKEY const*>(lParam)->nVKey;
        // Only Left and Right are taken; they reach the main frame as key-down.
        if (key != VK_LEFT && key != VK_RIGHT)
            return false;
        if (MainFrameExists())
            SendMessage(MainFrame().Handle(), WM_KEYDOWN, key, 0);
        result = 1;
        return true;
    }
    case LVN_ITEMCHANGED: {
        // Changes the pane writes through WriteSelectedState are skipped here.
        if (m_writingStates)
            return false;
        auto const* change = reinterpret_cast<NMLISTVIEW const*>(lParam);
        if (!(change->uChanged & LVIF_STATE) || !((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            return false;
        bool const selected = (change->uNewState & LVIS_SELECTED) != 0;
        // iItem -1 means that the change applies to every item.
        if (change->iItem < 0)
            selected ? m_panel.SelectAll() : m_panel.DeselectAll();
        else
            m_panel.SetSelected(static_cast<Int32>(change->lParam), selected);
        return true;
    }
    case LVN_BEGINDRAG:
        // A drag starts from its own item alone.
        ChangeSelection([&] { m_panel.DeselectAll(); });
        TapHandling(reinterpret_cast<NMLISTVIEW const*>(lParam)->iItem);
        return true;
    case LVN_BEGINLABELEDIT: {
        m_labelEditing = true;
        auto const* info = reinterpret_cast<NMLVDISPINFO const*>(lParam);
        // Answering TRUE cancels the edit, so only items the panel allows can be renamed;
        // m_labelEditing stays set until a pointer-up or a focus change clears it.
        result = m_panel.LabelEditAllowed(static_cast<Int32>(info->item.lParam)) ? FALSE : TRUE;
        return true;
    }
    case LVN_ENDLABELEDIT: {
        auto const* info = reinterpret_cast<NMLVDISPINFO const*>(lParam);
        // Answering TRUE keeps the new label, as RenameFocused decides; afterwards the input panel
        // is lowered.
        result = RenameFocused(*this, static_cast<Int32>(info->item.lParam), info->item.pszText) ? TRUE : FALSE;
        SHSipPreference(m_hWnd, SIP_DOWN);
        return true;
    }
    default: return false;
    }
}

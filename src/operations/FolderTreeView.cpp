// The folder tree's tap-and-hold menu.
#include "operations/FolderTreeView.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "resources/StringTable.h"

// Subclasses the tree view. Install stores the wrapper in the window's user data and swaps in
// WindowProc, which finds the wrapper again from that data on every message. A stylus press goes
// to ShowMenuOnHold. When the shell recognizes a hold, the held item is selected and a
// three-command popup is tracked. Its choice arrives at the tree as WM_COMMAND, and the tree
// passes those ids on to its parent dialog. Plain taps and all other messages reach the previous
// procedure.
void CFolderTreeView::Install(HWND treeView)
{
    m_hWnd = treeView;
    SetWindowLongPtr(treeView, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(treeView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CFolderTreeView::WindowProc)));
}

bool CFolderTreeView::ShowMenuOnHold(POINT point)
{
    SHRGINFO gesture {};
    gesture.cbSize = sizeof gesture;
    gesture.hwndClient = m_hWnd;
    gesture.ptDown = point;
    gesture.dwFlags = SHRG_RETURNCMD;
    // A plain tap returns false, so the press still reaches the tree's own procedure and selects
    // as usual.
    if (SHRecognizeGesture(&gesture) != GN_CONTEXTMENU)
        return false;
    // The menu acts on the selected folder: the one held is selected first.
    TVHITTESTINFO hit {};
    hit.pt = point;
    SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem && (hit.flags & TVHT_ONITEM))
        SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hit.hItem));
    HMENU const menu = CreatePopupMenu();
    if (!menu)
        return true;
    AppendMenu(menu, MF_STRING, kAddCommand, LoadResString(20066).Ptr());
    AppendMenu(menu, MF_STRING, kRenameCommand, LoadResString(20067).Ptr());
    AppendMenu(menu, MF_STRING, kDeleteCommand, LoadResString(20068).Ptr());
    POINT screen = point;
    ClientToScreen(m_hWnd, &screen);
    // Without TPM_RETURNCMD the choice is sent as WM_COMMAND to the tree, where WindowProc
    // forwards it.
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, m_hWnd, nullptr);
    DestroyMenu(menu);
    return true;
}

LRESULT CALLBACK CFolderTreeView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CFolderTreeView*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (self->ShowMenuOnHold(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }))
            return 0;
        break;
    case WM_COMMAND:
        // Only the menu's three consecutive ids are forwarded; other commands stay with the tree.
        if (LOWORD(wParam) >= kAddCommand && LOWORD(wParam) <= kDeleteCommand) {
            SendMessage(GetParent(hwnd), WM_COMMAND, wParam, lParam);
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProc(self->m_previous, hwnd, message, wParam, lParam);
}

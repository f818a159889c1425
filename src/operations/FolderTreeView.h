// CFolderTreeView: the folder tree picker's tree view, subclassed for its
// tap-and-hold menu. A tap-and-hold selects the folder under the stylus and
// opens the menu "添加" (10000), "重命名" (10001), "删除" (10002) there; the
// menu's commands, which arrive at the tree view, go on to the dialog. Every
// other message reaches the tree view's own procedure.
#pragma once

#include "platform/gui/WinUser.h"

class CFolderTreeView {
public:
    static constexpr WORD kAddCommand = 10000;
    static constexpr WORD kRenameCommand = 10001;
    static constexpr WORD kDeleteCommand = 10002;

    // Takes over the tree view's window procedure (the wrapper lives in the
    // window's user data and must outlive the window).
    void Install(HWND treeView);
    HWND Handle() const { return m_hWnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool ShowMenuOnHold(POINT point);

    HWND m_hWnd = nullptr;
    WNDPROC m_previous = nullptr;
};

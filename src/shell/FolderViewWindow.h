// CFolderViewWindow: one of the two folder panes (views 1 and 2, window
// classes "1FolderViewWnd" and "2FolderViewWnd"): the pane window joining the
// panel model with its header bar and list control.
//
// What the main frame asks of a pane is declared here: its number, the list
// control, navigation (up, to a path, out of every archive level), its list
// style, the facts the menus are built from, and the operations between the
// two panes. FIXME: the panel model, navigation and the list arrive with the
// folder panes; until then the pane is an empty white panel that shows its
// folder's path (a path it is sent to is taken as it stands), nothing is
// selected, and the operations do nothing.
#pragma once

#include "core/StringBase.h"
#include "shell/MenuFacts.h"
#include "shell/Window.h"

class CFolderViewWindow : public CWindow {
public:
    // The window class of pane 1 or 2.
    static const wchar_t* ClassNameFor(int paneNumber);

    // Set before Initialise: 1 or 2.
    void SetPaneNumber(int paneNumber) { m_paneNumber = paneNumber; }
    int PaneNumber() const { return m_paneNumber; }
    // After the window exists: the start folder, the header bar, the list.
    void Initialise();

    // The list control, or null while the pane has none.
    HWND ListControl() const { return m_listControl; }
    HWND HeaderBar() const { return m_headerBar; }

    bool IsAtRoot() const;
    bool IsInArchive() const;
    // The pane's path as shown (through the archive file when inside one).
    CWideString PathText() const;
    void GoUp();
    void GoToPath(CWideString const& path);
    void LeaveAllArchives();

    int ListStyle() const { return m_listStyle; }
    // 0 large icons, 1 small icons, 2 list, 3 details; stored in the pane's
    // style setting.
    void SetListStyle(int style);

    CPaneFacts Facts() const;

    // Operations between the panes, into the other pane's folder.
    void ExtractSelectionTo(CWideString const& folder);
    void CompressSelectionTo(CWideString const& folder);
    void CopySelectionTo(CFolderViewWindow& other, bool move, bool askPassword);
    // The pane's context menu at a screen point; the header bar's menus.
    void ShowContextMenu(POINT screenPoint);
    void ShowPathMenu();
    void ShowSortMenu();

    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnEraseBackground(HDC hdc) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;

private:
    int m_paneNumber = 1;
    int m_listStyle = 3;
    HWND m_listControl = nullptr;
    HWND m_headerBar = nullptr;
    CWideString m_path;
};

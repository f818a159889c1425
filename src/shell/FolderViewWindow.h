// CFolderViewWindow: one of the two folder panes (views 1 and 2, window
// classes "1FolderViewWnd" and "2FolderViewWnd"). It joins the panel model
// (src/panel) with its window: a header bar (CPathSortBar) over a list
// control. The list shows the model's entries through display requests;
// taps, drags and keys on the list become selections, openings and the
// pane's context menu; the pane executes the pane commands; its timer
// reloads the folder when the folder reports a change.
//
// The list control is subclassed: pointer input never reaches it (except
// while a label is being edited) but comes to the pane as the notifications
// -300 (down), -302 (move) and -301 (up), so that selection, one-tap opening
// and tap-and-hold follow the pane's rules.
#pragma once

#include "panel/Panel.h"
#include "shell/ListView.h"
#include "shell/MenuFacts.h"
#include "shell/PathSortBar.h"
#include "shell/Window.h"

#include <vector>

class CFolderViewWindow : public CWindow, public IPanelHost {
public:
    // Pointer notifications of the subclassed list, with the client point.
    static constexpr UINT kListPointerDown = static_cast<UINT>(-300);
    static constexpr UINT kListPointerUp = static_cast<UINT>(-301);
    static constexpr UINT kListPointerMove = static_cast<UINT>(-302);
    // More than this many items are not opened at once.
    static constexpr int kMaxOpenedItems = 20;
    static constexpr UINT_PTR kChangeTimer = 1;
    static constexpr UINT kChangeTimerMilliseconds = 1000;

    CFolderViewWindow();
    ~CFolderViewWindow() override;

    // The window class of pane 1 or 2.
    static const wchar_t* ClassNameFor(int paneNumber);

    // Set before Initialise: 1 or 2.
    void SetPaneNumber(int paneNumber);
    int PaneNumber() const { return m_paneNumber; }
    // After the window exists: the start folder, the header bar, the list.
    void Initialise();

    CPanel& Panel() { return m_panel; }
    // The list control, or null while the pane has none.
    HWND ListControl() const { return m_list.Handle(); }
    HWND HeaderBar() const { return m_bar.Handle(); }
    CPathSortBar& Bar() { return m_bar; }

    bool IsAtRoot() const { return m_panel.IsAtRoot(); }
    bool IsInArchive() const { return m_panel.IsInArchive(); }
    // The pane's path as shown (through the archive file when inside one).
    CWideString PathText() const { return m_panel.PathText(); }
    void GoUp();
    // Goes to `path` and shows it.
    void GoToPath(CWideString const& path);
    void LeaveAllArchives();

    int ListStyle() const { return m_listStyle; }
    // 0 large icons, 1 small icons, 2 list, 3 details; stored in the pane's
    // style setting.
    void SetListStyle(int style);

    CPaneFacts Facts();

    // Operations between the panes, into the other pane's folder.
    void ExtractSelectionTo(CWideString const& folder);
    void CompressSelectionTo(CWideString const& folder);
    void CopySelectionTo(CFolderViewWindow& other, bool move, bool askPassword);
    // The pane's context menu at a screen point; the header bar's menus.
    void ShowContextMenu(POINT screenPoint);
    void ShowPathMenu();
    void ShowSortMenu();

    // Opens the selected items (one folder is entered; files open as
    // archives or with their program), at most 20 at once.
    void OpenSelectedItems();
    // Writes every item's selection flag to the list and redraws it.
    void RefreshSelectionDisplay();

    // The pane's copy or move of items of its folder. FIXME: runs on the
    // calling thread without a progress dialog until the operations bring
    // their worker; an existing target is never written over.
    HRESULT CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination, bool move,
                                    bool showErrors, CWideStringList* messages) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(UINT sizeType, int width, int height) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;
    bool OnEraseBackground(HDC hdc) override;
    bool OnTimer(UINT_PTR timerId, LPARAM lParam) override;
    void OnDestroy() override;

    // IPanelHost
    void ShowListing(CPanelListing const& listing) override;
    void ShowSortedOrder() override;
    CFocusedEntry FocusedEntry() const override;
    void PathTextChanged(CWideString const& text) override;
    void SetWaitCursor(bool on) override;
    int ShowMessage(CWideString const& text, CWideString const& title, UINT type) override;
    void Log(int level, CWideString const& text) override;
    HWND ParentWindow() const override;
    HWND PaneWindow() const override { return m_hWnd; }
    CWideString OtherPanePathText() const override;
    int ViewAreaWidth() const override;
    CTempFileWatcher::Callbacks WatcherCallbacks() override;
    CWideString& PathSetting() override;
    Int32& SortSetting() override;
    Int32& AscendingSetting() override;

private:
    static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnListKey(UINT key);
    void SendPointerNotification(UINT code, LPARAM lParam);
    void OnPointerDown(POINT point);
    void OnPointerMove(POINT point);
    void OnPointerUp(POINT point);
    // Selection by a tap on list position `position` (-1: empty space).
    void TapHandling(int position);
    // Flags exactly the items between the anchor and `position`.
    void SelectRange(int position);
    // The item at a list position (-1 for none).
    Int32 ItemAt(int position) const;
    void WriteSelectedState(int position, bool selected);
    // Shows the selection flags of these items in the list.
    void SyncSelection(std::vector<Int32> const& items);
    // Runs a change of the selection flags, then shows the items it changed.
    template<typename Change>
    void ChangeSelection(Change change);
    // Reads the list's order back (after the list sorted itself).
    void ReadOrder();
    void ApplyListStyle();
    void ShowSystemImageLists();
    void FocusMainFrame(UINT key);
    bool IsReportView() const;
    // Widens the time column, at the name column's cost, until a date fits.
    void FitTimeColumn();

    int m_paneNumber = 1;
    CPanel m_panel;
    CPathSortBar m_bar;
    CListView m_list;
    WNDPROC m_listProc = nullptr;
    int m_listStyle = 3;
    bool m_labelEditing = false;
    bool m_pointerDown = false;
    // Set while the pane writes selected states to the list itself.
    bool m_writingStates = false;
    // The list was filled at least once.
    bool m_listShown = false;
    // The item of each list position and the position of each item.
    std::vector<Int32> m_itemAt;
    std::vector<int> m_positionOf;
    // The previous cursor while the wait cursor shows.
    HCURSOR m_savedCursor = nullptr;
    int m_waitCursorDepth = 0;
};

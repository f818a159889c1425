// CMainFrame: the one window object that owns everything visible: the six
// views stacked in one rectangle (home, pane 1, pane 2, password manager,
// log, options), the tab strip along the bottom that selects among them, and
// the log the whole program writes to. It is a child of the main window
// (window class "KelbraView") filling its client area.
//
// The program builds one frame object at start-up (CreateMainFrame) and
// destroys it after the message loop; MainFrame() reaches it from anywhere.
#pragma once

#include "shell/FolderViewWindow.h"
#include "shell/GroupListView.h"
#include "shell/PasswordView.h"
#include "shell/LogView.h"
#include "shell/MenuFacts.h"
#include "shell/RunningOperation.h"
#include "shell/ViewTabs.h"
#include "shell/Window.h"

#include <cstdarg>

enum ViewIndex : int {
    kViewHome = 0,
    kViewPane1 = 1,
    kViewPane2 = 2,
    kViewPasswords = 3,
    kViewLog = 4,
    kViewOptions = 5,
};

class CMainFrame : public CWindow {
public:
    static constexpr wchar_t kClassName[] = L"KelbraView";

    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame as a child of the main window, then the six views.
    bool CreateFrame(HWND mainWindow, HINSTANCE instance);

    int CurrentView() const { return m_tabs.Current(); }
    void SetCurrentView(int index);
    // Raises the current view, gives it the focus or repaints it, and sets
    // the left soft key's text ("向上" on the panes, "返回" elsewhere).
    void ShowCurrentView();
    // A path handed over as a command line: its first and last characters
    // (the quotation marks) are removed, pane 1 goes there and is shown.
    void OpenPathInPane(CWideString const& text);

    CViewTabs& Tabs() { return m_tabs; }
    CGroupListView& HomeView() { return m_homeView; }
    CFolderViewWindow& Pane(int paneNumber) { return paneNumber == 2 ? m_pane2 : m_pane1; }
    CPasswordView& PasswordView() { return m_passwordView; }
    CGroupListView& OptionsView() { return m_optionsView; }
    CLogView& LogView() { return m_logView; }
    // The window of view `index`, or null.
    HWND ViewWindow(int index) const;

    // The current pane: pane 2 when view 2 is shown, else pane 1; and the other.
    CFolderViewWindow& CurrentPane() { return CurrentView() == kViewPane2 ? m_pane2 : m_pane1; }
    CFolderViewWindow& OtherPane() { return CurrentView() == kViewPane2 ? m_pane1 : m_pane2; }
    CMenuFacts CurrentMenuFacts();
    // The adjacent-folder menu at a screen point (only on views 0, 1 and 2;
    // on the home view pane 1 is shown first).
    void ShowAdjacentFolderMenu(POINT screenPoint);

    // The log (see LogService.h).
    void Log(int level, const wchar_t* format, ...);
    void LogString(int level, UINT stringId, ...);

    // The archive operation running now, registered by its progress dialog.
    void SetRunningOperation(IRunningOperation* operation) { m_runningOperation = operation; }
    IRunningOperation* RunningOperation() const { return m_runningOperation; }

    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnSize(UINT sizeType, int width, int height) override;
    void OnDestroy() override;
    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;
    bool OnEraseBackground(HDC hdc) override;

private:
    void CreateViews(HINSTANCE instance);
    void EndRunningOperation();

    CGroupListView m_homeView;
    CFolderViewWindow m_pane1;
    CFolderViewWindow m_pane2;
    CPasswordView m_passwordView;
    CGroupListView m_optionsView;
    CLogView m_logView;
    IRunningOperation* m_runningOperation = nullptr;
    CViewTabs m_tabs;
};

// The program's frame object (CreateMainFrame must have run).
CMainFrame& MainFrame();
bool MainFrameExists();
void CreateMainFrame();
void DestroyMainFrame();

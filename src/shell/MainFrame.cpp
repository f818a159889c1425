// CMainFrame: the views, the tab strip, pointer and keys, and the end of the
// program's windows.
#include "shell/MainFrame.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/WinGdi.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/HomeView.h"
#include "shell/LogService.h"
#include "shell/MenuBuilder.h"
#include "shell/OptionsView.h"
#include "shell/Program.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace {

// Owns the frame. MainFrame() dereferences it, so it needs CreateMainFrame first; MainFrameExists
// tells whether it has been called.
std::unique_ptr<CMainFrame>& FrameObject()
{
    static std::unique_ptr<CMainFrame> frame;
    return frame;
}

}

CMainFrame& MainFrame() { return *FrameObject(); }

bool MainFrameExists() { return FrameObject() != nullptr; }

// Replacing the pointer destroys any earlier frame.
void CreateMainFrame() { FrameObject() = std::make_unique<CMainFrame>(); }

void DestroyMainFrame() { FrameObject().reset(); }

CMainFrame::CMainFrame()
{
    // Pane numbers are set before CreateViews, which uses them for the window class names.
    m_pane1.SetPaneNumber(1);
    m_pane2.SetPaneNumber(2);
}

CMainFrame::~CMainFrame()
{
    // Clearing the service's view pointer under the log lock stops other threads from reaching the
    // log view before the member goes away.
    LogService().SetView(nullptr);
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

bool CMainFrame::CreateFrame(HWND mainWindow, HINSTANCE instance)
{
    // Created with zero size; the views get their positions in OnSize.
    if (!Create(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, mainWindow, nullptr,
                instance))
        return false;
    CreateViews(instance);
    return true;
}

void CMainFrame::CreateViews(HINSTANCE instance)
{
    DWORD const style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // The grouped command lists scroll through their rows.
    DWORD const listStyle = style | WS_VSCROLL;
    // Each view is built only when its window was created.
    if (m_homeView.Create(0, L"HomeViewWnd", L"", listStyle, 0, 0, 0, 0, m_hWnd, nullptr, instance))
        BuildHomeView(m_homeView);

    if (m_logView.Create(0, CLogView::kClassName, L"", style | WS_VSCROLL, 0, 0, 0, 0, m_hWnd, nullptr, instance)) {
        // The banner is added before the service points at the view, so it comes first in the log.
        m_logView.Initialise();
        LogService().SetView(&m_logView);
    }

    for (CFolderViewWindow* pane : { &m_pane1, &m_pane2 }) {
        if (pane->Create(0, CFolderViewWindow::ClassNameFor(pane->PaneNumber()), L"", style | WS_CLIPCHILDREN, 0, 0,
                         0, 0, m_hWnd, nullptr, instance))
            pane->Initialise();
    }

    if (m_optionsView.Create(0, L"OptionsViewWnd", L"", listStyle, 0, 0, 0, 0, m_hWnd, nullptr, instance))
        BuildOptionsView(m_optionsView);
    if (m_passwordView.Create(0, L"PasswordViewWnd", L"", listStyle, 0, 0, 0, 0, m_hWnd, nullptr, instance))
        m_passwordView.Build();
    // Shows whichever view the tab strip holds as current.
    ShowCurrentView();
}

// Maps a tab index to its window. Any other index gives null, which ShowCurrentView and OnSize
// skip.
HWND CMainFrame::ViewWindow(int index) const
{
    switch (index) {
    case kViewHome: return m_homeView.Handle();
    case kViewPane1: return m_pane1.Handle();
    case kViewPane2: return m_pane2.Handle();
    case kViewPasswords: return m_passwordView.Handle();
    case kViewLog: return m_logView.Handle();
    case kViewOptions: return m_optionsView.Handle();
    default: return nullptr;
    }
}

void CMainFrame::SetCurrentView(int index)
{
    // Repaints only the strip; callers call ShowCurrentView next to raise the view.
    m_tabs.SetCurrent(index);
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CMainFrame::ShowCurrentView()
{
    int const current = CurrentView();
    HWND view = ViewWindow(current);
    if (view) {
        // Raised and shown without moving or sizing; OnSize hides every view, so this makes the
        // current one visible.
        SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        InvalidateRect(view, nullptr, FALSE);
        bool const isPane = current == kViewPane1 || current == kViewPane2;
        if (isPane) {
            UpdateWindow(view);
            CFolderViewWindow& pane = Pane(current);
            // Lifts the pane's header bar and list above the pane's other children.
            for (HWND child : { pane.HeaderBar(), pane.ListControl() }) {
                if (child && child != view)
                    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
            if (pane.ListControl())
                SetFocus(pane.ListControl());
        } else if (current == kViewLog) {
            UpdateWindow(view);
            // The log view takes no focus of its own; the frame takes it, so
            // that keys reach the log (Up and Down scroll it) and never a view
            // hidden below it.
            SetFocus(m_hWnd);
        } else {
            // The password view's state is refreshed each time it is shown.
            if (current == kViewPasswords)
                m_passwordView.RefreshState();
            SetFocus(view);
        }
    }
    bool const isPane = current == kViewPane1 || current == kViewPane2;
    // The left soft key reads string 105 on a pane tab and string 20065 on any other.
    SetLeftSoftKeyText(LoadResString(isPane ? 105 : 20065).Ptr());
}

void CMainFrame::OpenPathInPane(CWideString const& text)
{
    // Needs pane 1 and its list control.
    if (!m_pane1.Handle() || !m_pane1.ListControl())
        return;
    CWideString path = text;
    // The first and last characters are dropped: "xABy" becomes "AB".
    path = path.Mid(1);
    path = path.Left(path.Length() - 1);
    m_pane1.GoToPath(path);
    SetCurrentView(kViewPane1);
    ShowCurrentView();
}

CMenuFacts CMainFrame::CurrentMenuFacts()
{
    CMenuFacts facts;
    facts.pane = CurrentPane().Facts();
    facts.other = OtherPane().Facts();
    return facts;
}

// Only the home and pane tabs have this menu. From home, pane 1 is shown first so the menu's facts
// come from panes.
void CMainFrame::ShowAdjacentFolderMenu(POINT screenPoint)
{
    int const current = CurrentView();
    if (current != kViewHome && current != kViewPane1 && current != kViewPane2)
        return;
    if (current == kViewHome) {
        SetCurrentView(kViewPane1);
        ShowCurrentView();
    }
    HMENU menu = BuildAdjacentFolderMenu(CurrentMenuFacts());
    if (!menu)
        return;
    // Without TPM_RETURNCMD, a chosen item is sent to the frame as WM_COMMAND, which OnCommand
    // handles. The menu is destroyed once tracking returns.
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screenPoint.x, screenPoint.y, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// Same acceptance and delivery as the service's Log.
void CMainFrame::Log(int level, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogService().LogV(level, format, arguments);
    va_end(arguments);
}

void CMainFrame::LogString(int level, UINT stringId, ...)
{
    va_list arguments;
    va_start(arguments, stringId);
    LogService().LogStringV(level, stringId, arguments);
    va_end(arguments);
}

bool CMainFrame::OnCommand(WORD, WORD id, HWND)
{
    // The commands need pane 1 to exist.
    if (!m_pane1.Handle())
        return false;
    CFolderViewWindow& pane = CurrentPane();
    CFolderViewWindow& other = OtherPane();
    // The target is the other pane's path, read once for all cases.
    CWideString const destination = other.PathText();
    switch (id) {
    case Command::ExtractToAdjacent: pane.ExtractSelectionTo(destination); return true;
    case Command::CompressToAdjacent: pane.CompressSelectionTo(destination); return true;
    // The two flags are move and password, as the six cases pair them.
    case Command::CopyToAdjacent: pane.CopySelectionTo(other, false, false); return true;
    case Command::MoveToAdjacent: pane.CopySelectionTo(other, true, false); return true;
    case Command::CopyWithPassword: pane.CopySelectionTo(other, false, true); return true;
    case Command::MoveWithPassword: pane.CopySelectionTo(other, true, true); return true;
    default: return false;
    }
}

bool CMainFrame::OnMouse(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_LBUTTONDOWN)
        return false;
    POINT const point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    SHRGINFO gesture {};
    gesture.cbSize = sizeof gesture;
    gesture.hwndClient = m_hWnd;
    gesture.ptDown = point;
    gesture.dwFlags = SHRG_RETURNCMD;
    // Tap and hold opens the adjacent-folder menu at the screen point; a plain tap may select a
    // tab.
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
        POINT screen = point;
        ClientToScreen(m_hWnd, &screen);
        ShowAdjacentFolderMenu(screen);
        return true;
    }
    RECT client {};
    GetClientRect(m_hWnd, &client);
    // A negative hit lies outside the tabs; the current view is still shown again.
    int const hit = m_tabs.HitTest(point.x, point.y, client.right, client.bottom);
    if (hit >= 0)
        SetCurrentView(hit);
    ShowCurrentView();
    return true;
}

bool CMainFrame::OnSize(UINT, int, int)
{
    // Each view fills the tab content area less one scaled pixel on every side. All views are
    // hidden, then the current one is shown.
    RECT const& content = m_tabs.Content();
    int const x = content.left + ScaleX(1);
    int const y = content.top + ScaleY(1);
    int const width = (content.right - content.left) - ScaleX(2);
    int const height = (content.bottom - content.top) - ScaleY(2);
    for (int i = 0; i < CViewTabs::kViewCount; ++i) {
        if (HWND view = ViewWindow(i))
            SetWindowPos(view, nullptr, x, y, width, height, SWP_NOZORDER | SWP_HIDEWINDOW);
    }
    ShowCurrentView();
    return true;
}

void CMainFrame::EndRunningOperation()
{
    // With no running operation this returns and destruction goes on.
    IRunningOperation* operation = m_runningOperation;
    if (!operation)
        return;
    operation->OnCancel();
    MSG message {};
    // Pending messages other than timers are dispatched until the queue is empty, then the process
    // ends.
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_TIMER)
            DispatchMessage(&message);
    }
    // The operation's worker may still hold files open: the process ends here,
    // without further clean-up, with the code that tells a cancelled exit.
    std::_Exit(2);
}

void CMainFrame::OnDestroy()
{
    // Does not return while an operation is running.
    EndRunningOperation();
    LogService().SetView(nullptr);
    // The view windows are destroyed only when the home view has a window.
    if (m_homeView.Handle()) {
        for (CWindow* view : std::initializer_list<CWindow*> { &m_homeView, &m_logView, &m_pane1, &m_pane2,
                                                                &m_passwordView, &m_optionsView }) {
            if (HWND hwnd = view->Handle())
                DestroyWindow(hwnd);
        }
    }
    // Ends the message loop.
    PostQuitMessage(0);
}

bool CMainFrame::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (!hdc)
        return true;
    RECT client {};
    GetClientRect(m_hWnd, &client);
    RECT const& area = paint.rcPaint;
    int const width = area.right - area.left;
    int const height = area.bottom - area.top;
    if (width > 0 && height > 0) {
        // Painted off screen and copied in one step, so the strip never flickers.
        HDC memory = CreateCompatibleDC(hdc);
        HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The origin offset makes the strip paint in client coordinates into a bitmap the size of
        // the update rectangle only.
        SetViewportOrgEx(memory, -area.left, -area.top, nullptr);
        m_tabs.Paint(memory, client.right, client.bottom);
        SetViewportOrgEx(memory, 0, 0, nullptr);
        BitBlt(hdc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(m_hWnd, &paint);
    return true;
}

bool CMainFrame::OnKeyDown(UINT virtualKey, LPARAM lParam)
{
    switch (virtualKey) {
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
        // Enter, Up and Down go to the current view as WM_KEYDOWN; the log view scrolls on Up and
        // Down.
        if (HWND view = ViewWindow(CurrentView()))
            SendMessage(view, WM_KEYDOWN, virtualKey, lParam);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        // Left and Right step the tab index by one; what happens past either end is up to
        // m_tabs.SetCurrent.
        SetCurrentView(CurrentView() + (virtualKey == VK_LEFT ? -1 : 1));
        ShowCurrentView();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnEraseBackground(HDC)
{
    // Nothing is erased here; OnPaint covers the update area with the strip bitmap.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

// Start-up, the main window procedure, the message loop and the session's end.
#include "shell/Program.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinGdi.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/Utf16Text.h"
#include "passwords/MasterPassword.h"
#include "resources/MenuBars.h"
#include "resources/ProgramResources.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/FileAssociations.h"
#include "shell/MainFrame.h"
#include "shell/MenuBuilder.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/SharedImages.h"
#include "shell/Theme.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The name of the single-instance channel.
constexpr wchar_t kInstanceName[] = L"kelbra";
// Window titles and class names longer than this are cut.
constexpr int kMaxNameLength = 100;

HINSTANCE g_instance = nullptr;
// Written only while g_pendingLock is held, because the channel's thread reads it. It is still
// null while WM_CREATE runs, since CreateWindowEx has not yet returned, and EndProgram sets it
// back to null.
HWND g_mainWindow = nullptr;
// Set in OnMainCreate. It is null when SHCreateMenuBar fails and after destruction, so each user
// checks it first.
HWND g_menuBar = nullptr;
// The shell's record of the main window's activation.
SHACTIVATEINFO g_activation {};

// The channel on which a second start hands over its command line, and the
// texts that arrived before the main window existed.
std::unique_ptr<CSingleInstanceListener> g_listener;
// Guards g_mainWindow and g_pendingTexts together. A text either sees the window or is queued
// before the window is published, so the drain in InitialiseProgram cannot miss it.
std::mutex g_pendingLock;
std::vector<std::wstring> g_pendingTexts;

CWideString Cut(CWideString text) { return text.Left(kMaxNameLength); }

// Hands a command line to the main window as the copy-data message a second
// instance sends: data id 0, the text as UTF-16 with its terminator.
void SendCopyData(HWND window, std::wstring const& text)
{
    // The terminator travels with the text, and OnMainCopyData cuts at the first null. Example:
    // "a.zip" becomes six characters, which encode to twelve bytes, so cbData is 12.
    std::wstring withTerminator = text;
    withTerminator.push_back(L'\0');
    std::vector<BYTE> bytes = EncodeUtf16Le(withTerminator);
    COPYDATASTRUCT data {};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    // SendMessage returns only after the window procedure has handled the message, so the bytes on
    // this stack stay valid while the receiver reads them.
    SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Called on the channel's thread.
void ReceiveFromSecondInstance(std::wstring const& text)
{
    // The window is read under the lock, but sending happens outside it, so a slow open in the
    // main window does not keep InitialiseProgram or EndProgram waiting for the lock.
    HWND window = nullptr;
    {
        std::lock_guard lock(g_pendingLock);
        window = g_mainWindow;
        if (!window) {
            g_pendingTexts.push_back(text);
            return;
        }
    }
    // The lowest bit set is the shell's way of asking the window to restore itself.
    SetForegroundWindow(window);
    // An empty text only brings the window forward; nothing is opened.
    if (!text.empty())
        SendCopyData(window, text);
}

// A snapshot handed to BuildMenuPopup. Menu facts and the list style are filled only for the two
// pane views; on other views they keep their defaults.
CMenuPopupState MenuState()
{
    CMainFrame& frame = MainFrame();
    CMenuPopupState state;
    state.currentView = frame.CurrentView();
    if (state.currentView == kViewPane1 || state.currentView == kViewPane2) {
        state.facts = frame.CurrentMenuFacts();
        state.paneListStyle = frame.CurrentPane().ListStyle();
    }
    state.passwordManagerOn = IsPasswordManagerOpen();
    return state;
}

// --- The main window's messages ------------------------------------------------

LRESULT OnMainCreate(HWND hwnd, WPARAM, LPARAM)
{
    // Runs inside CreateWindowEx, before InitialiseProgram publishes the window. The bar comes
    // from toolbar resource kMenuBarMain in the program's module.
    SHMENUBARINFO menuBar {};
    menuBar.cbSize = sizeof menuBar;
    menuBar.hwndParent = hwnd;
    menuBar.nToolBarId = kMenuBarMain;
    menuBar.hInstRes = g_instance;
    g_menuBar = SHCreateMenuBar(&menuBar) ? menuBar.hwndMB : nullptr;
    g_activation = SHACTIVATEINFO {};
    g_activation.cbSize = sizeof g_activation;
    // The frame object normally exists already from InitialiseProgram. It is made here only if
    // not, and its window is created with the main window passed to it.
    if (!MainFrameExists())
        CreateMainFrame();
    MainFrame().CreateFrame(hwnd, g_instance);
    return 0;
}

LRESULT OnMainActivate(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The shell keeps g_activation in step. Each time the window becomes active (any state but
    // WA_INACTIVE), the theme colours are built again.
    SHHandleWMActivate(hwnd, wParam, lParam, &g_activation, 0);
    if (LOWORD(wParam) != WA_INACTIVE)
        CTheme::Instance().BuildColours();
    return 0;
}

LRESULT OnMainSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    SHHandleWMSettingChange(hwnd, wParam, lParam, &g_activation);
    return 0;
}

LRESULT OnMainDestroy(HWND hwnd, WPARAM, LPARAM)
{
    // IsWindow covers a menu bar that is already gone. Clearing the handle keeps MenuPopup,
    // SetLeftSoftKeyText and EndProgram from using it afterwards.
    if (g_menuBar && IsWindow(g_menuBar))
        DestroyWindow(g_menuBar);
    g_menuBar = nullptr;
    // The settings are saved again here, so that a window closed by other
    // means than the exit command keeps them too; the window is going, so it
    // is not closed a second time.
    SaveSession(hwnd, false);
    PostQuitMessage(0);
    return 0;
}

LRESULT OnMainKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)hwnd;
    // Key messages go on to the frame's window unchanged. Before that window exists they are
    // swallowed here and not passed to DefWindowProc.
    if (MainFrameExists() && MainFrame().Handle())
        SendMessage(MainFrame().Handle(), message, wParam, lParam);
    return 0;
}

LRESULT OnMainSize(HWND hwnd, WPARAM, LPARAM lParam)
{
    int const width = LOWORD(lParam);
    int const height = HIWORD(lParam);
    if ((width == 0 && height == 0) || !MainFrameExists())
        return 0;
    CMainFrame& frame = MainFrame();
    RECT client {};
    GetClientRect(hwnd, &client);
    // The tab strip is laid out first, so its content rectangle is current when it is invalidated
    // below. The frame window then fills the client area, and only the content part is repainted,
    // without erasing.
    frame.Tabs().Layout(client.right, client.bottom);
    if (HWND frameWindow = frame.Handle()) {
        MoveWindow(frameWindow, 0, 0, client.right, client.bottom, TRUE);
        ShowWindow(frameWindow, SW_SHOW);
        RECT const content = frame.Tabs().Content();
        InvalidateRect(frameWindow, &content, FALSE);
        UpdateWindow(frameWindow);
    }
    return 0;
}

LRESULT OnMainCommand(HWND hwnd, WPARAM wParam, LPARAM)
{
    DispatchCommand(hwnd, LOWORD(wParam));
    return 0;
}

LRESULT OnMainInitMenuPopup(HWND, WPARAM wParam, LPARAM)
{
    auto const popup = reinterpret_cast<HMENU>(wParam);
    // Only the Menu soft key's popup is rebuilt, and only when the menu bar and frame exist. It is
    // rebuilt from MenuState each time it opens, so it shows the view at that moment.
    if (g_menuBar && popup == MenuPopup() && MainFrameExists())
        BuildMenuPopup(popup, MenuState());
    return 0;
}

LRESULT OnMainHelp(HWND, WPARAM, LPARAM)
{
    ShellShowHelp(L"KelbraMobile.htm");
    return 0;
}

LRESULT OnMainCopyData(HWND, WPARAM, LPARAM lParam)
{
    auto const* data = reinterpret_cast<COPYDATASTRUCT const*>(lParam);
    if (!data || !data->lpData || !MainFrameExists())
        return FALSE;
    // cbData counts bytes. Everything from the first null on is dropped, which removes the
    // terminator SendCopyData adds; TRUE tells the sender the text was taken.
    std::wstring text = DecodeUtf16Le(static_cast<BYTE const*>(data->lpData), data->cbData);
    if (auto const end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    MainFrame().OpenPathInPane(CWideString(text.c_str()));
    return TRUE;
}

struct CMessageHandler {
    UINT message;
    LRESULT (*handler)(HWND, WPARAM, LPARAM);
};

LRESULT OnMainKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) { return OnMainKey(hwnd, WM_KEYDOWN, wParam, lParam); }

LRESULT OnMainKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam) { return OnMainKey(hwnd, WM_KEYUP, wParam, lParam); }

const CMessageHandler kMainWindowHandlers[] = {
    { WM_CREATE, OnMainCreate },
    { WM_ACTIVATE, OnMainActivate },
    { WM_SETTINGCHANGE, OnMainSettingChange },
    { WM_DESTROY, OnMainDestroy },
    { WM_KEYDOWN, OnMainKeyDown },
    { WM_KEYUP, OnMainKeyUp },
    { WM_SIZE, OnMainSize },
    { WM_COMMAND, OnMainCommand },
    { WM_INITMENUPOPUP, OnMainInitMenuPopup },
    { WM_HELP, OnMainHelp },
    { WM_COPYDATA, OnMainCopyData },
};

// The table is searched in order and the first matching entry wins. Messages not in the table go
// to DefWindowProc.
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (auto const& entry : kMainWindowHandlers) {
        if (entry.message == message)
            return entry.handler(hwnd, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}

HINSTANCE ProgramInstance() { return g_instance; }

HWND MainWindowHandle() { return g_mainWindow; }

HWND MenuBarHandle() { return g_menuBar; }

HMENU MenuPopup()
{
    return g_menuBar ? reinterpret_cast<HMENU>(SendMessage(g_menuBar, SHCMBM_GETSUBMENU, 0, Command::MenuButton))
                     : nullptr;
}

void SetLeftSoftKeyText(const wchar_t* text)
{
    if (!g_menuBar)
        return;
    TBBUTTONINFO button {};
    button.cbSize = sizeof button;
    // TBIF_BYINDEX makes the 0 in wParam a button index, so the bar's first button, the left soft
    // key, gets the text.
    button.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    button.pszText = const_cast<LPWSTR>(text);
    SendMessage(g_menuBar, TB_SETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&button));
}

bool HandToRunningInstance(std::wstring const& commandLine)
{
    // Only a Delivered result counts; any other result is treated as no running instance.
    return SendTextToRunningInstance(kInstanceName, commandLine) == InstanceSendResult::Delivered;
}

CWideString MainWindowClassName() { return Cut(LoadResString(2)); }

CWideString MainWindowTitle() { return Cut(LoadResString(1)); }

StartResult InitialiseProgram(HINSTANCE instance, std::wstring const& commandLine, int showCommand)
{
    g_instance = instance;
    SHInitExtraControls();
    InitCommonControls();
    RegisterProgramResources();
    CWideString const title = MainWindowTitle();
    CWideString const className = MainWindowClassName();

    // One instance: a running one takes the command line and comes forward.
    if (HandToRunningInstance(commandLine))
        return StartResult::HandedOver;
    // The listener starts only after a first hand-over fails. If Start fails, another start may
    // have begun listening in between, so the hand-over is tried again. If that also fails, this
    // process goes on as the running instance without a listener.
    g_listener = std::make_unique<CSingleInstanceListener>();
    if (!g_listener->Start(kInstanceName, ReceiveFromSecondInstance)) {
        // Another start won the race: hand the text over after all.
        g_listener.reset();
        if (HandToRunningInstance(commandLine))
            return StartResult::HandedOver;
    }

    // The settings are read again, then the cached resolution is dropped, so the colours, fonts
    // and image lists below are built for the screen as it is now.
    Settings().LoadAll();
    ForgetScreenResolution();
    CTheme::Instance().BuildColours();
    CTheme::Instance().BuildFonts();
    BuildSharedImageLists();
    if (!MainFrameExists())
        CreateMainFrame();

    WNDCLASS windowClass {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(instance, MAKEINTRESOURCE(kProgramIconId));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className.Ptr();
    if (!RegisterClass(&windowClass))
        return StartResult::Failed;
    // WM_CREATE, and with it the menu bar and the frame window, runs inside this call.
    HWND window = CreateWindowEx(0, className.Ptr(), title.Ptr(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window)
        return StartResult::Failed;
    {
        std::lock_guard lock(g_pendingLock);
        g_mainWindow = window;
    }
    // The window is shortened by the menu bar's height and keeps its top-left corner. Example: a
    // 320-pixel window with a 26-pixel bar becomes 294 high. FALSE skips the repaint, since
    // ShowWindow and UpdateWindow follow.
    if (g_menuBar) {
        RECT windowRect {};
        RECT barRect {};
        GetWindowRect(window, &windowRect);
        GetWindowRect(g_menuBar, &barRect);
        MoveWindow(window, windowRect.left, windowRect.top, windowRect.right - windowRect.left,
                   (windowRect.bottom - windowRect.top) - (barRect.bottom - barRect.top), FALSE);
    }
    CheckZipAssociation(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // This process's own command line goes through the same copy-data path as one from a second
    // start.
    if (!commandLine.empty())
        SendCopyData(window, commandLine);
    // The queue is taken and emptied under the lock, and each text is delivered outside it. Since
    // g_mainWindow is set by now, ReceiveFromSecondInstance sends each text instead of queuing it
    // again.
    std::vector<std::wstring> pending;
    {
        std::lock_guard lock(g_pendingLock);
        pending.swap(g_pendingTexts);
    }
    for (auto const& text : pending)
        ReceiveFromSecondInstance(text);
    return StartResult::Running;
}

int RunMessageLoop()
{
    HACCEL accelerators = LoadAccelerators(g_instance, MAKEINTRESOURCE(kAcceleratorTableId));
    MSG message {};
    // GetMessage returns 0 on WM_QUIT and −1 on error; both end the loop, and wParam then holds
    // the quit code.
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        // The accelerator's command goes to the main window, which handles
        // commands, whichever of its children has the keyboard.
        if (accelerators && g_mainWindow && TranslateAccelerator(g_mainWindow, accelerators, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    return static_cast<int>(message.wParam);
}

void EndProgram()
{
    // The listener is stopped first, so no callback from its thread arrives while the handle is
    // cleared and the queue emptied.
    if (g_listener) {
        g_listener->Stop();
        g_listener.reset();
    }
    {
        std::lock_guard lock(g_pendingLock);
        g_mainWindow = nullptr;
        g_pendingTexts.clear();
    }
    if (g_menuBar && IsWindow(g_menuBar))
        DestroyWindow(g_menuBar);
    g_menuBar = nullptr;
    DestroyMainFrame();
    DestroySharedImageLists();
    UnregisterClass(MainWindowClassName().Ptr(), g_instance);
}

void SaveSession(HWND mainWindow, bool close)
{
    CSettings& settings = Settings();
    if (MainFrameExists()) {
        CMainFrame& frame = MainFrame();
        settings.General.dwSelectedTab = frame.CurrentView();
        for (int number : { 1, 2 }) {
            CFolderViewWindow& pane = frame.Pane(number);
            if (!pane.Handle() || !pane.IsInArchive())
                continue;
            CWideString path = pane.PathText();
            // The stored folder is the path up to its last backslash. Example: \Docs\a.zip gives
            // \Docs; a path with no backslash is kept whole. Panes outside an archive leave their
            // setting as it is.
            int const slash = path.ReverseFind(L'\\');
            if (slash >= 0)
                path = path.Left(slash);
            (number == 1 ? settings.Folder.str1Path : settings.Folder.str2Path) = path;
        }
        for (int number : { 1, 2 }) {
            if (frame.Pane(number).Handle())
                frame.Pane(number).LeaveAllArchives();
        }
    }
    // The settings are saved whether or not a frame exists. WM_CLOSE is sent only when asked for
    // and a window is given; OnMainDestroy passes false.
    settings.SaveAll();
    if (close && mainWindow)
        SendMessage(mainWindow, WM_CLOSE, 0, 0);
}

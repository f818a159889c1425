// The whole program on the headless screen, driven as a user drives it with
// the UI test kit: the program's own start-up and message loop run on the
// kit's interface thread while the test taps, presses keys and soft keys
// through the display's input path, waits until the program is idle and reads
// back what it shows.
#include "platform/base/Win32Errors.h"
#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/ViewTabs.h"
#include "support/ChildProcess.h"
#include "support/ProgramRun.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

extern char** environ;

namespace {

std::string Utf8(std::wstring const& text) { return EncodeUtf8Replacing(text); }

// The entries of a menu, one line each: "[text]" for a submenu, "-" for a separator.
std::vector<std::string> TopLevelLines(HMENU menu)
{
    std::vector<std::string> lines;
    int const count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        lines.push_back(GetSubMenu(menu, i) ? "[" + Utf8(text) + "]" : (text[0] ? Utf8(text) : std::string("-")));
    }
    return lines;
}

}

// The program runs on the UI test kit's interface thread, started as a start
// with a command line would start it; the test acts as the user.
class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { m_kit = nullptr; }

    void Start(std::wstring const& commandLine = L"")
    {
        m_run.Start(commandLine);
        m_kit = &m_run.Kit();
    }
    // Waits until the program has ended and answers its exit code.
    int Finish()
    {
        int const code = m_run.Finish();
        m_kit = nullptr;
        return code;
    }
    // The exit command, as the Menu's "退出" gives it.
    int Exit()
    {
        Send(Command::Exit);
        return Finish();
    }
    void Send(UINT command) { m_run.Send(command); }
    int View() { return m_run.View(); }
    std::string LeftSoftKey() const { return Utf8(CUiTestKit::SoftKeyText(0)); }
    HWND Frame() { return m_kit->OnUiThread([] { return MainFrame().Handle(); }); }
    SIZE FrameSize()
    {
        RECT client {};
        GetClientRect(Frame(), &client);
        return SIZE { client.right, client.bottom };
    }
    POINT TabCentre(int index)
    {
        SIZE const size = FrameSize();
        return POINT { CViewTabs::TabLeft(index, size.cx) + CViewTabs::TabWidth(size.cx) / 2,
                       (CViewTabs::StripTop(size.cy) + CViewTabs::StripBottom(size.cy)) / 2 };
    }
    void TapTab(int index) { m_kit->Tap(Frame(), TabCentre(index)); }
    // Opens the Menu with the right soft key and answers its popup (open).
    HMENU OpenMenu()
    {
        m_kit->SoftKey(1);
        HMENU popup = m_kit->OnUiThread([] { return MenuPopup(); });
        RECT item {};
        EXPECT_TRUE(GetMenuItemRect(nullptr, popup, 0, &item)) << "the Menu did not open";
        return popup;
    }
    std::vector<std::string> MenuLines()
    {
        HMENU popup = OpenMenu();
        auto lines = m_kit->OnUiThread([popup] { return TopLevelLines(popup); });
        m_kit->Key(VK_ESCAPE);
        return lines;
    }

    std::string RegistryFile() const { return m_folder.HostOf("config/registry.reg"); }

    CTestFolder m_folder;
    // Settings, registry and channel in the test's folder: config/ and run/.
    CProgramRun m_run { m_folder.Host() };
    CUiTestKit* m_kit = nullptr;
};

TEST_F(ProgramTest, AFirstStartShowsHomeAndTheExitStoresEverySetting)
{
    ASSERT_FALSE(HostExists(RegistryFile()));
    Start();
    EXPECT_EQ(View(), kViewHome);
    EXPECT_EQ(LeftSoftKey(), "返回");
    HWND home = m_kit->FindByClass(L"HomeViewWnd");
    ASSERT_TRUE(home) << "the home view is shown";
    EXPECT_EQ(m_kit->OnUiThread([] { return MainFrame().HomeView().Handle(); }), home);
    // The log view holds the start banner.
    auto const lines = m_kit->OnUiThread([] { return MainFrame().LogView().Lines(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, L"Kelbra v.3.1.6 (build 3162)");

    // Menu › 退出, tapped as the user taps it.
    HMENU popup = OpenMenu();
    int const last = GetMenuItemCount(popup) - 1;
    EXPECT_EQ(GetMenuItemID(popup, last), Command::Exit);
    RECT exit {};
    ASSERT_TRUE(GetMenuItemRect(nullptr, popup, static_cast<UINT>(last), &exit));
    m_kit->TapScreen(POINT { (exit.left + exit.right) / 2, (exit.top + exit.bottom) / 2 });
    EXPECT_EQ(Finish(), 0);

    struct {
        const wchar_t* section;
        DWORD values;
    } const sections[] = { { L"General", 6 }, { L"Folder", 11 }, { L"Extract", 2 }, { L"Compress", 2 }, { L"Log", 5 } };
    for (auto const& section : sections) {
        std::wstring const key = std::wstring(kSettingsRootKey) + L"\\" + section.section;
        HKEY handle = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
        DWORD count = 0;
        for (;; ++count) {
            wchar_t name[64];
            DWORD length = 64;
            if (RegEnumValue(handle, count, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
        }
        RegCloseKey(handle);
        EXPECT_EQ(count, section.values) << Utf8(section.section);
    }
    EXPECT_EQ(CSettings::ReadDword(L"Log", L"dwMaxSize", -1), 2097152);
    EXPECT_EQ(CSettings::ReadString(L"General", L"dwFontName", L""), L"Tahoma");
}

TEST_F(ProgramTest, TheStoredViewIsShownAndTabsAndKeysSwitchViews)
{
    CSettings::WriteDword(L"General", L"dwSelectedTab", 4);
    Start();
    EXPECT_EQ(View(), kViewLog);
    EXPECT_EQ(LeftSoftKey(), "返回");
    EXPECT_TRUE(m_kit->FindByClass(L"LogViewWnd"));

    // Each tab shows its view, on top of the others; the left soft key says
    // "向上" on the panes and "返回" elsewhere.
    for (int tab : { 0, 1, 2, 3, 5, 4 }) {
        TapTab(tab);
        EXPECT_EQ(View(), tab);
        EXPECT_EQ(LeftSoftKey(), tab == 1 || tab == 2 ? "向上" : "返回") << tab;
        HWND const view = m_kit->OnUiThread([tab] { return MainFrame().ViewWindow(tab); });
        EXPECT_EQ(GetWindow(Frame(), GW_CHILD), view) << tab;
    }

    // Right and Left walk the views and wrap at both ends.
    Send(Command::FirstView + kViewOptions);
    m_kit->Key(VK_RIGHT);
    EXPECT_EQ(View(), kViewHome);
    m_kit->Key(VK_LEFT);
    EXPECT_EQ(View(), kViewOptions);
    for (int expected : { 4, 3, 2, 1, 0 }) {
        m_kit->Key(VK_LEFT);
        EXPECT_EQ(View(), expected);
    }
    m_kit->Key(VK_RIGHT);
    EXPECT_EQ(View(), kViewPane1);
    EXPECT_EQ(LeftSoftKey(), "向上");
    // The left soft key goes up from the device's top folder to the root;
    // on a pane at its root it acts like Left.
    m_kit->SoftKey(0);
    EXPECT_EQ(View(), kViewPane1);
    EXPECT_TRUE(m_kit->OnUiThread([] { return MainFrame().Pane(1).IsAtRoot(); }));
    m_kit->SoftKey(0);
    EXPECT_EQ(View(), kViewHome);

    // A tap exactly on the border of tabs 0 and 1 belongs to tab 0; taps left
    // of the first tab, right of the last and above the strip to none.
    SIZE const size = FrameSize();
    int const middle = (CViewTabs::StripTop(size.cy) + CViewTabs::StripBottom(size.cy)) / 2;
    Send(Command::FirstView + kViewLog);
    m_kit->Tap(Frame(), POINT { CViewTabs::TabLeft(1, size.cx), middle });
    EXPECT_EQ(View(), kViewHome);
    Send(Command::FirstView + kViewLog);
    for (POINT miss : { POINT { 1, middle }, POINT { CViewTabs::TabLeft(6, size.cx) + 1, middle },
                        POINT { size.cx / 2, CViewTabs::StripTop(size.cy) } }) {
        m_kit->Tap(Frame(), miss);
        EXPECT_EQ(View(), kViewLog) << miss.x << "," << miss.y;
    }
    Exit();
    // The view shown at the exit is stored.
    EXPECT_EQ(CSettings::ReadDword(L"General", L"dwSelectedTab", -1), kViewLog);
}

TEST_F(ProgramTest, AStoredViewOutOfRangeShowsHome)
{
    CSettings::WriteDword(L"General", L"dwSelectedTab", 9);
    Start();
    EXPECT_EQ(View(), kViewHome);
    EXPECT_TRUE(m_kit->FindByClass(L"HomeViewWnd"));
    Exit();
}

TEST_F(ProgramTest, EachViewWithItsTabOpeningIntoThePanel)
{
    Start();
    SIZE const size = FrameSize();
    int const strip = CViewTabs::StripTop(size.cy);
    for (int view = 0; view < CViewTabs::kViewCount; ++view) {
        Send(Command::FirstView + view);
        CUiTestKit::Screenshot("kelbra-view-" + std::to_string(view));
        // Just inside the left border of each tab, in the strip: white for the
        // selected tab, the face colour for the others.
        for (int tab = 0; tab < CViewTabs::kViewCount; ++tab) {
            POINT inside { CViewTabs::TabLeft(tab, size.cx) + 6, strip + 12 };
            ClientToScreen(Frame(), &inside);
            COLORREF const colour = ScreenPixel(inside.x, inside.y);
            if (tab == view)
                EXPECT_EQ(colour, RGB(255, 255, 255)) << view;
            else
                EXPECT_EQ(colour, GetSysColor(COLOR_BTNFACE)) << view << " " << tab;
        }
    }
    Exit();
}

TEST_F(ProgramTest, TheMenuHoldsWhatTheCurrentViewOffers)
{
    Start();
    Send(Command::FirstView + kViewLog);
    EXPECT_EQ(MenuLines(), (std::vector<std::string> { "[视图]", "[密码]", "帮助", "关于 Kelbra", "-", "退出" }));
    Send(Command::FirstView + kViewPane2);
    EXPECT_EQ(MenuLines(), (std::vector<std::string> { "文件夹快捷方式...", "排序...", "[编辑]", "[视图]", "[密码]", "帮助",
                                                        "关于 Kelbra", "-", "退出" }));
    // A list style chosen in the Menu's 视图 submenu becomes the pane's.
    auto tapItem = [&](HMENU menu, int index) {
        RECT item {};
        ASSERT_TRUE(GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &item)) << index;
        m_kit->TapScreen(POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
    };
    HMENU popup = OpenMenu();
    HMENU views = GetSubMenu(popup, 3);
    ASSERT_TRUE(views);
    tapItem(popup, 3);
    CUiTestKit::Screenshot("kelbra-menu-view-styles");
    // The six views, a separator, then 大图标 and 小图标.
    EXPECT_EQ(GetMenuItemID(views, 8), Command::FirstListStyle + 1);
    tapItem(views, 8);
    EXPECT_EQ(m_kit->OnUiThread([] { return MainFrame().Pane(2).ListStyle(); }), 1);
    Exit();
    EXPECT_EQ(CSettings::ReadDword(L"Folder", L"dw2Style", -1), 1);
}

TEST_F(ProgramTest, ASecondStartHandsItsPathToTheRunningProgram)
{
    std::string const archive = m_folder.HostOf("data/中文 archive.zip");
    mkdir(m_folder.HostOf("data").c_str(), 0700);
    // An empty zip: its end record alone.
    WriteHostFile(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    Start();
    EXPECT_EQ(View(), kViewHome);
    std::string const program = std::string(KELBRA_BIN_DIR) + "/kelbra";
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(archive.c_str()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    m_kit->WaitIdle();
    EXPECT_EQ(View(), kViewPane1);
    EXPECT_EQ(Utf8(m_kit->OnUiThread([] { return std::wstring(MainFrame().Pane(1).PathText().Ptr()); })),
              Utf8(HostPathToDevicePath(archive)) + "\\");
    EXPECT_TRUE(m_kit->OnUiThread([] { return MainFrame().Pane(1).IsInArchive(); }));
    EXPECT_EQ(LeftSoftKey(), "向上");
    Exit();
}

TEST_F(ProgramTest, APathOnTheCommandLineOpensInPaneOne)
{
    Start(L"\"\\tmp\\x\\\"");
    EXPECT_EQ(View(), kViewPane1);
    EXPECT_EQ(Utf8(m_kit->OnUiThread([] { return std::wstring(MainFrame().Pane(1).PathText().Ptr()); })), "\\tmp\\x\\");
    Exit();
    EXPECT_EQ(CSettings::ReadString(L"Folder", L"str1Path", L""), L"\\tmp\\x\\");
}

TEST_F(ProgramTest, ClosingTheDesktopWindowWithTheMenuOpenSavesAndEnds)
{
    Start();
    Send(Command::FirstView + kViewPasswords);
    OpenMenu();
    // What closing the desktop window does: the main window gets WM_CLOSE.
    m_kit->OnUiThread([] { PostMessage(MainWindowHandle(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(CSettings::ReadDword(L"General", L"dwSelectedTab", -1), kViewPasswords);
}

TEST_F(ProgramTest, ADamagedSettingsFileGivesDefaultsAndIsKeptAsACopy)
{
    std::string const damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Vornhal\n\"x\"=dw";
    mkdir(m_folder.HostOf("config").c_str(), 0700);
    WriteHostFile(RegistryFile(), damaged);
    Start();
    EXPECT_EQ(View(), kViewHome);
    EXPECT_EQ(m_kit->OnUiThread([] { return Settings().General.dwFontSize; }), 11);
    Send(Command::FirstView + kViewOptions);
    Exit();
    EXPECT_EQ(ReadHostFile(RegistryFile() + ".damaged"), damaged);
    EXPECT_EQ(CSettings::ReadDword(L"General", L"dwSelectedTab", -1), kViewOptions);
}

TEST_F(ProgramTest, TheLogServesEveryThreadByItsRules)
{
    Start();
    CSettings& settings = Settings();
    settings.Log.bShowTimeStamp = 0;
    settings.Log.DebugLog = 1;
    settings.Log.dwMaxSize = 0;
    // This is not the interface thread: the log takes messages from any.
    CMainFrame& frame = *m_kit->OnUiThread([] { return &MainFrame(); });
    CLogView& view = frame.LogView();
    frame.Log(3, L"debug detail");
    frame.Log(2, L"an error");
    settings.Log.bShow = 0;
    frame.Log(2, L"an unseen error");
    frame.LogString(1, 50060);
    auto lines = view.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, L"an error");
    EXPECT_EQ(lines[2].text, L"解压完成");
    std::string const file = ReadHostFile(m_folder.HostOf("config/Kelbra.log"));
    EXPECT_NE(file.find(std::string("a\0n\0 \0u\0n\0s\0e\0e\0n\0", 18)), std::string::npos);
    EXPECT_EQ(file.find(std::string("d\0e\0b\0u\0g\0", 10)), std::string::npos);

    // The view shows the newest rows; Up, sent on by the frame, scrolls back.
    settings.Log.bShow = 1;
    for (int i = 0; i < 1100; ++i)
        frame.Log(1, L"line %d", i);
    // 3 + 1100 lines, of which the oldest 64 went twice on reaching the limit.
    EXPECT_EQ(view.Lines().size(), 975u);
    EXPECT_EQ(view.Lines().back().text, L"line 1099");
    Send(Command::FirstView + kViewLog);
    int const bottom = view.FirstVisibleRow();
    EXPECT_EQ(bottom, view.TotalRows());
    m_kit->Key(VK_UP);
    EXPECT_EQ(view.FirstVisibleRow(), bottom - 1);
    CUiTestKit::Screenshot("kelbra-log-view");
    // The scroll bar's arrow at the top scrolls back one row more.
    RECT area {};
    GetWindowRect(view.Handle(), &area);
    m_kit->TapScreen(POINT { area.right - 6, area.top + 6 });
    EXPECT_EQ(view.FirstVisibleRow(), bottom - 2);
    Exit();
}

TEST_F(ProgramTest, TapAndHoldOnTheHomeViewsStripShowsPaneOneAndHelpOpensTheHelpPage)
{
    std::string const record = m_folder.HostOf("opened");
    std::string const tool = m_folder.HostOf("open-tool");
    WriteHostFile(tool, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n");
    chmod(tool.c_str(), 0700);
    SetShellToolForTesting(ShellTool::Open, tool);
    Start();
    EXPECT_EQ(View(), kViewHome);
    m_kit->LongPress(Frame(), TabCentre(3));
    // Nothing is selected in pane 1, so no menu opens, but pane 1 is shown.
    EXPECT_EQ(View(), kViewPane1);
    Send(Command::Help);
    Exit();
    SetShellToolForTesting(ShellTool::Open, "");
    ASSERT_TRUE(HostExists(record));
    std::string const opened = ReadHostFile(record);
    EXPECT_EQ(opened, std::string(KELBRA_BIN_DIR) + "/help/KelbraMobile.htm");
    EXPECT_NE(ReadHostFile(opened).find("Kelbra Mobile 帮助"), std::string::npos);
}

TEST_F(ProgramTest, TheLogSettingsDialogChangesTheSettingsAtOnce)
{
    Start();
    Send(Command::FirstView + kViewOptions);
    m_kit->OnUiThread([] { PostMessage(MainWindowHandle(), WM_COMMAND, Command::LogSettings, 0); });
    m_kit->WaitIdle();
    HWND show = m_kit->FindById(1068);
    HWND debug = m_kit->FindById(1066);
    ASSERT_TRUE(show);
    ASSERT_TRUE(debug);
    EXPECT_EQ(Utf8(CUiTestKit::Text(m_kit->Foreground())), "日志设定");
    struct {
        int id;
        const char* text;
        UINT check;
    } const boxes[] = { { 1068, "显示", BST_CHECKED }, { 1066, "调试", BST_UNCHECKED },
                        { 1067, "记录到文件", BST_UNCHECKED }, { 1069, "时间戳", BST_CHECKED } };
    for (auto const& box : boxes) {
        HWND control = m_kit->FindById(box.id);
        ASSERT_TRUE(control) << box.id;
        EXPECT_EQ(Utf8(CUiTestKit::Text(control)), box.text);
        EXPECT_EQ(CUiTestKit::Check(control), box.check) << box.text;
    }
    CUiTestKit::Screenshot("kelbra-log-settings");
    m_kit->Tap(debug);
    m_kit->Tap(show);
    EXPECT_EQ(Settings().Log.Debug, 1) << "changed at once, before the dialog ends";
    EXPECT_EQ(Settings().Log.bShow, 0);
    m_kit->TapTitleOk();
    EXPECT_FALSE(m_kit->FindById(1068)) << "the dialog ended";
    EXPECT_EQ(View(), kViewOptions);
    Exit();
    EXPECT_EQ(CSettings::ReadDword(L"Log", L"Debug", -1), 1);
    EXPECT_EQ(CSettings::ReadDword(L"Log", L"bShow", -1), 0);
}

TEST_F(ProgramTest, TheAboutCommandOpensTheAboutBoxAndTheOptionsSetTheTemporaryFolderWithTheFolderChoice)
{
    Start();
    m_kit->OnUiThread([] { PostMessage(MainWindowHandle(), WM_COMMAND, Command::About, 0); });
    m_kit->WaitIdle();
    EXPECT_EQ(Utf8(CUiTestKit::Text(m_kit->Foreground())), "关于 Kelbra");
    EXPECT_TRUE(m_kit->FindById(1059)) << "the web site's link";
    m_kit->SoftKey(0);
    EXPECT_FALSE(m_kit->FindById(1059)) << "the left key ends the about box";

    // The folder choice lists the panes' folders; the one taken becomes
    // Folder.strTemp at once and reaches the registry at exit.
    std::wstring const other = HostPathToDevicePath(m_folder.Host()) + L"\\";
    m_kit->OnUiThread([other] {
        Settings().Folder.str2Path = other.c_str();
        return 0;
    });
    Send(Command::FirstView + kViewOptions);
    m_kit->OnUiThread([] { PostMessage(MainWindowHandle(), WM_COMMAND, Command::TemporaryFolder, 0); });
    m_kit->WaitIdle();
    EXPECT_EQ(Utf8(CUiTestKit::Text(m_kit->Foreground())), "选择文件夹");
    HWND const list = m_kit->FindById(1034);
    ASSERT_TRUE(list);
    ASSERT_TRUE(m_kit->ChooseEntry(list, other));
    m_kit->TapTitleOk();
    EXPECT_FALSE(m_kit->FindById(1034)) << "the folder choice ended";
    EXPECT_EQ(std::wstring(Settings().Folder.strTemp.Ptr()), other);
    Exit();
    EXPECT_EQ(std::wstring(CSettings::ReadString(L"Folder", L"strTemp", L"").Ptr()), other);
}

TEST_F(ProgramTest, CtrlAFromTheKeyboardOpensTheAboutBoxAndSelectsNothingInThePane)
{
    // The program's one accelerator: it wins over the list's own keys.
    mkdir(m_folder.HostOf("files").c_str(), 0700);
    WriteHostFile(m_folder.HostOf("files/a.txt"), "a");
    WriteHostFile(m_folder.HostOf("files/b.txt"), "b");
    Start(L"\"" + HostPathToDevicePath(m_folder.HostOf("files")) + L"\\\"");
    ASSERT_EQ(View(), kViewPane1);
    HWND const list = m_kit->OnUiThread([] { return MainFrame().Pane(1).ListControl(); });
    ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2);
    ASSERT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    for (int view : { kViewPane1, kViewHome }) {
        SCOPED_TRACE(view);
        Send(Command::FirstView + view);
        if (view == kViewPane1) {
            m_kit->OnUiThread([list] { return SetFocus(list); }); // the list has the keyboard
            ASSERT_EQ(m_kit->Focus(), list);
        }
        m_kit->Chord({ VK_CONTROL }, 'A');
        EXPECT_EQ(Utf8(CUiTestKit::Text(m_kit->Foreground())), "关于 Kelbra");
        EXPECT_TRUE(m_kit->FindById(1059)) << "the about box is open";
        m_kit->SoftKey(0);
        EXPECT_FALSE(m_kit->FindById(1059));
        EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0) << "no entry got selected";
    }
    Exit();
}

namespace {

// An archive operation that is running when the program ends.
class CRunningOperation : public IRunningOperation {
public:
    explicit CRunningOperation(std::string marker)
        : m_marker(std::move(marker))
    {
    }
    void OnCancel() override { WriteHostFile(m_marker, "cancelled"); }
    HWND OperationWindow() const override { return MainWindowHandle(); }

private:
    std::string m_marker;
};

}

TEST_F(ProgramTest, ExitingDuringAnOperationCancelsItAndEndsWithCodeTwo)
{
    if (ChildRole() == "exit-during-operation") {
        std::string const marker = std::getenv("KELBRA_TEST_MARKER");
        CRunningOperation operation(marker);
        Start();
        m_kit->OnUiThread([&] { MainFrame().SetRunningOperation(&operation); });
        Exit();
        ADD_FAILURE() << "the process should have ended";
        return;
    }
    if (!ChildRole().empty())
        return;
    std::string const marker = m_folder.HostOf("cancelled");
    int const status = RunTestInChildProcess("ProgramTest.ExitingDuringAnOperationCancelsItAndEndsWithCodeTwo",
                                             { { "KELBRA_TEST_CHILD_ROLE", "exit-during-operation" },
                                               { "KELBRA_TEST_MARKER", marker } });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(HostExists(marker) ? ReadHostFile(marker) : "", "cancelled");
}

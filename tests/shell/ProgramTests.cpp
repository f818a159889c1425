// The whole program on the headless screen, driven as a user drives it: the
// program's own start-up and message loop run on the test's thread while a
// driver thread taps, presses keys and soft keys through the display's input
// path, waits until the program is idle and reads back what it shows.
#include "engine/RegistryOverride.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/AygShell.h"
#include "platform/gui/GuiTestSupport.h"
#include "platform/gui/SoftKeyBar.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/ViewTabs.h"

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

constexpr unsigned kIdleMs = 20000;

class CEnvironmentOverride {
public:
    CEnvironmentOverride(const char* name, std::string const& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~CEnvironmentOverride()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    CEnvironmentOverride(CEnvironmentOverride const&) = delete;
    CEnvironmentOverride& operator=(CEnvironmentOverride const&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string Utf8(std::wstring const& text) { return EncodeUtf8Replacing(text); }

// What the driver thread does with the running program.
class CDriver {
public:
    explicit CDriver(DWORD uiThread)
        : m_ui(uiThread)
    {
    }

    void Idle() { EXPECT_TRUE(WaitForThreadIdle(m_ui, kIdleMs)) << "the program did not settle"; }
    void Tap(POINT screen)
    {
        InjectTap(screen.x, screen.y);
        Idle();
    }
    void Key(UINT virtualKey)
    {
        InjectKey(virtualKey);
        Idle();
    }
    void Send(UINT id)
    {
        PostMessage(MainWindowHandle(), WM_COMMAND, id, 0);
        Idle();
    }
    int View() const { return MainFrame().CurrentView(); }
    std::string LeftSoftKey() const
    {
        auto bar = CSoftKeyBar::FromWindow(MenuBarHandle());
        return bar ? Utf8(bar->m_keys[0].m_text) : std::string("<no menu bar>");
    }
    // The centre of tab i, or another point of the strip, on the screen.
    POINT FramePoint(int x, int y) const
    {
        POINT point { x, y };
        ClientToScreen(MainFrame().Handle(), &point);
        return point;
    }
    SIZE FrameSize() const
    {
        RECT client {};
        GetClientRect(MainFrame().Handle(), &client);
        return SIZE { client.right, client.bottom };
    }
    POINT TabCentre(int index) const
    {
        SIZE const size = FrameSize();
        int const x = CViewTabs::TabLeft(index, size.cx) + CViewTabs::TabWidth(size.cx) / 2;
        int const y = (CViewTabs::StripTop(size.cy) + CViewTabs::StripBottom(size.cy)) / 2;
        return FramePoint(x, y);
    }
    // Opens the Menu with the right soft key, reads its entries and closes it.
    std::vector<std::string> MenuLines()
    {
        HMENU popup = GetSoftKeyMenu(MenuBarHandle(), 1);
        InjectSoftKey(1);
        RECT item {};
        for (int i = 0; i < 20000 && !GetMenuItemRect(nullptr, popup, 0, &item); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Idle();
        std::vector<std::string> lines;
        int const count = GetMenuItemCount(popup);
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            GetMenuString(popup, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            lines.push_back(GetSubMenu(popup, i) ? "[" + Utf8(text) + "]"
                                                 : (text[0] ? Utf8(text) : std::string("-")));
        }
        Key(VK_ESCAPE);
        return lines;
    }
    void Screenshot(std::string const& name) { EXPECT_TRUE(SaveScreenshot(ScreenshotPath(name))); }
    void Exit() { PostMessage(MainWindowHandle(), WM_COMMAND, Command::Exit, 0); }

private:
    DWORD m_ui;
};

}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(m_folder.HostOf("run").c_str(), 0700);
        ResetSettingsForTesting();
    }
    void TearDown() override { ResetSettingsForTesting(); }

    // Starts the program (as a start with `commandLine` would) on this thread,
    // runs `script` on a driver thread, and returns the message loop's code.
    // The script ends the program.
    int Run(std::function<void(CDriver&)> const& script, std::wstring const& commandLine = L"")
    {
        ResetRegistryCacheForTesting();
        ResetSettingsForTesting();
        CDisplayOptions options;
        options.m_backend = DisplayBackendKind::Headless;
        options.m_manualClock = true;
        std::string error;
        EXPECT_TRUE(OpenDisplay(options, error)) << error;
        int code = -1;
        if (InitialiseProgram(nullptr, commandLine, SW_SHOW) == StartResult::Running) {
            CDriver driver(GetGuiThreadId());
            std::thread thread([&] {
                driver.Idle();
                script(driver);
                driver.Exit();
            });
            code = RunMessageLoop();
            thread.join();
        } else {
            ADD_FAILURE() << "the program did not start";
        }
        EndProgram();
        CloseDisplay();
        ResetRegistryCacheForTesting();
        return code;
    }

    std::string RegistryFile() const { return m_folder.HostOf("config/registry.reg"); }

    CTestFolder m_folder;
    CRegistryOverride m_registry { m_folder.HostOf("config") };
    CEnvironmentOverride m_runtime { "KELBRA_RUNTIME_DIR", m_folder.HostOf("run") };
};

TEST_F(ProgramTest, AFirstStartShowsHomeAndTheExitStoresEverySetting)
{
    ASSERT_FALSE(HostExists(RegistryFile()));
    int const code = Run([](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewHome);
        EXPECT_EQ(driver.LeftSoftKey(), "返回");
        HWND home = MainFrame().HomeView().Handle();
        EXPECT_TRUE(IsWindowVisible(home));
        wchar_t name[64] = {};
        GetClassName(home, name, 64);
        EXPECT_EQ(std::wstring(name), L"HomeViewWnd");
        // The log view shows the start banner.
        auto const lines = MainFrame().LogView().Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].text, L"Kelbra v.3.1.6 (build 3162)");
    });
    EXPECT_EQ(code, 0);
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
    ResetRegistryCacheForTesting();
    Run([](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewLog);
        EXPECT_EQ(driver.LeftSoftKey(), "返回");
        EXPECT_TRUE(IsWindowVisible(MainFrame().LogView().Handle()));

        // Each tab shows its view; the left soft key says "向上" on the panes.
        for (int tab : { 0, 1, 2, 3, 5, 4 }) {
            driver.Tap(driver.TabCentre(tab));
            EXPECT_EQ(driver.View(), tab);
            EXPECT_EQ(driver.LeftSoftKey(), tab == 1 || tab == 2 ? "向上" : "返回") << tab;
            // The current view lies on top of the others.
            HWND const view = MainFrame().ViewWindow(tab);
            EXPECT_EQ(GetWindow(MainFrame().Handle(), GW_CHILD), view) << tab;
        }

        // Right and Left walk the views and wrap at both ends.
        driver.Send(Command::FirstView + kViewOptions);
        driver.Key(VK_RIGHT);
        EXPECT_EQ(driver.View(), kViewHome);
        driver.Key(VK_LEFT);
        EXPECT_EQ(driver.View(), kViewOptions);
        for (int expected : { 4, 3, 2, 1, 0 }) {
            driver.Key(VK_LEFT);
            EXPECT_EQ(driver.View(), expected);
        }
        driver.Key(VK_RIGHT);
        EXPECT_EQ(driver.View(), kViewPane1);
        EXPECT_EQ(driver.LeftSoftKey(), "向上");
        // The left soft key on a pane at its root acts like Left.
        InjectSoftKey(0);
        driver.Idle();
        EXPECT_EQ(driver.View(), kViewHome);

        // A tap exactly on the border of tabs 0 and 1 belongs to tab 0; taps
        // left of the first tab, right of the last and above the strip to none.
        SIZE const size = driver.FrameSize();
        int const middle = (CViewTabs::StripTop(size.cy) + CViewTabs::StripBottom(size.cy)) / 2;
        driver.Send(Command::FirstView + kViewLog);
        driver.Tap(driver.FramePoint(CViewTabs::TabLeft(1, size.cx), middle));
        EXPECT_EQ(driver.View(), kViewHome);
        driver.Send(Command::FirstView + kViewLog);
        for (POINT miss : { POINT { 1, middle }, POINT { CViewTabs::TabLeft(6, size.cx) + 1, middle },
                            POINT { size.cx / 2, CViewTabs::StripTop(size.cy) } }) {
            driver.Tap(driver.FramePoint(miss.x, miss.y));
            EXPECT_EQ(driver.View(), kViewLog) << miss.x << "," << miss.y;
        }
    });
    // The view shown at the exit is stored.
    EXPECT_EQ(CSettings::ReadDword(L"General", L"dwSelectedTab", -1), kViewLog);
}

TEST_F(ProgramTest, EachViewWithItsTabOpeningIntoThePanel)
{
    Run([](CDriver& driver) {
        SIZE const size = driver.FrameSize();
        int const strip = CViewTabs::StripTop(size.cy);
        for (int view = 0; view < CViewTabs::kViewCount; ++view) {
            driver.Send(Command::FirstView + view);
            driver.Screenshot("kelbra-view-" + std::to_string(view) + ".png");
            // Just inside the left border of each tab, in the strip: white for
            // the selected tab, the face colour for the others.
            for (int tab = 0; tab < CViewTabs::kViewCount; ++tab) {
                POINT const inside = driver.FramePoint(CViewTabs::TabLeft(tab, size.cx) + 6, strip + 12);
                COLORREF const colour = ScreenPixel(inside.x, inside.y);
                if (tab == view)
                    EXPECT_EQ(colour, RGB(255, 255, 255)) << view;
                else
                    EXPECT_EQ(colour, GetSysColor(COLOR_BTNFACE)) << view << " " << tab;
            }
        }
    });
}

TEST_F(ProgramTest, TheMenuHoldsWhatTheCurrentViewOffers)
{
    Run([](CDriver& driver) {
        driver.Send(Command::FirstView + kViewLog);
        EXPECT_EQ(driver.MenuLines(),
                  (std::vector<std::string> { "[视图]", "[密码]", "帮助", "关于 Kelbra", "-", "退出" }));
        driver.Send(Command::FirstView + kViewPane2);
        EXPECT_EQ(driver.MenuLines(), (std::vector<std::string> { "文件夹快捷方式...", "排序...", "[编辑]", "[视图]", "[密码]",
                                                                  "帮助", "关于 Kelbra", "-", "退出" }));
        // Choosing a list style in the Menu sets the pane's style.
        driver.Send(Command::FirstListStyle + 1);
        EXPECT_EQ(MainFrame().Pane(2).ListStyle(), 1);
    });
    EXPECT_EQ(CSettings::ReadDword(L"Folder", L"dw2Style", -1), 1);
}

TEST_F(ProgramTest, ASecondStartHandsItsPathToTheRunningProgram)
{
    std::string const archive = m_folder.HostOf("data/中文 archive.zip");
    Run([&](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewHome);
        std::string const program = std::string(KELBRA_BIN_DIR) + "/kelbra";
        char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(archive.c_str()), nullptr };
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        driver.Idle();
        EXPECT_EQ(driver.View(), kViewPane1);
        EXPECT_EQ(Utf8(MainFrame().Pane(1).PathText().Ptr()), Utf8(HostPathToDevicePath(archive)));
        EXPECT_EQ(driver.LeftSoftKey(), "向上");
    });
}

TEST_F(ProgramTest, APathOnTheCommandLineOpensInPaneOne)
{
    Run([](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewPane1);
        EXPECT_EQ(Utf8(MainFrame().Pane(1).PathText().Ptr()), "\\tmp\\x\\");
    }, L"\"\\tmp\\x\\\"");
}

TEST_F(ProgramTest, ADamagedSettingsFileGivesDefaultsAndIsKeptAsACopy)
{
    std::string const damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Vornhal\n\"x\"=dw";
    mkdir(m_folder.HostOf("config").c_str(), 0700);
    WriteHostFile(RegistryFile(), damaged);
    Run([](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewHome);
        EXPECT_EQ(Settings().General.dwFontSize, 11);
        driver.Send(Command::FirstView + kViewOptions);
    });
    EXPECT_EQ(ReadHostFile(RegistryFile() + ".damaged"), damaged);
    EXPECT_EQ(CSettings::ReadDword(L"General", L"dwSelectedTab", -1), kViewOptions);
}

TEST_F(ProgramTest, TheLogServesEveryThreadByItsRules)
{
    Run([&](CDriver& driver) {
        CSettings& settings = Settings();
        settings.Log.bShowTimeStamp = 0;
        settings.Log.DebugLog = 1;
        settings.Log.dwMaxSize = 0;
        CLogView& view = MainFrame().LogView();
        // This is not the interface thread: the log takes messages from any.
        MainFrame().Log(3, L"debug detail");
        MainFrame().Log(2, L"an error");
        settings.Log.bShow = 0;
        MainFrame().Log(2, L"an unseen error");
        MainFrame().LogString(1, 50060);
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
            MainFrame().Log(1, L"line %d", i);
        // 3 + 1100 lines, of which the oldest 64 went twice on reaching the limit.
        EXPECT_EQ(view.Lines().size(), 975u);
        EXPECT_EQ(view.Lines().back().text, L"line 1099");
        driver.Send(Command::FirstView + kViewLog);
        int const bottom = view.FirstVisibleRow();
        EXPECT_EQ(bottom, view.TotalRows());
        driver.Key(VK_UP);
        EXPECT_EQ(view.FirstVisibleRow(), bottom - 1);
        driver.Screenshot("kelbra-log-view.png");
    });
}

TEST_F(ProgramTest, TapAndHoldOnTheHomeViewsStripShowsPaneOneAndHelpOpensTheHelpPage)
{
    std::string const record = m_folder.HostOf("opened");
    std::string const tool = m_folder.HostOf("open-tool");
    WriteHostFile(tool, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n");
    chmod(tool.c_str(), 0700);
    SetShellToolForTesting(ShellTool::Open, tool);
    Run([&](CDriver& driver) {
        EXPECT_EQ(driver.View(), kViewHome);
        POINT const strip = driver.TabCentre(3);
        InjectHold(strip.x, strip.y);
        driver.Idle();
        // Nothing is selected in pane 1, so no menu opens, but pane 1 is shown.
        EXPECT_EQ(driver.View(), kViewPane1);
        driver.Send(Command::Help);
        for (int i = 0; i < 5000 && !HostExists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    SetShellToolForTesting(ShellTool::Open, "");
    ASSERT_TRUE(HostExists(record));
    std::string const opened = ReadHostFile(record);
    EXPECT_EQ(opened, std::string(KELBRA_BIN_DIR) + "/help/KelbraMobile.htm");
    EXPECT_NE(ReadHostFile(opened).find("Kelbra Mobile 帮助"), std::string::npos);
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
        Run([&](CDriver&) { MainFrame().SetRunningOperation(&operation); });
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

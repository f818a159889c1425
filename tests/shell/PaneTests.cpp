// The two folder panes in the whole program, driven as a user drives them
// through the UI test kit: taps, long presses, drags, keys and soft keys on
// the headless screen, waiting until the program is idle, reading the lists,
// the header bar and the log back. A stand-in launcher takes the place of
// the device's programs.
#include "engine/RegistryOverride.h"
#include "operations/OperationThread.h"
#include "platform/base/CodePages.h"
#include "panel/PanelMessages.h"
#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/ViewTabs.h"
#include "support/UiTestKit.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

using EngineTest::Utf8;
using EngineTest::Wide;

namespace {

std::string Narrow(std::wstring const& text) { return EncodeUtf8Replacing(text); }

// The whole program on the kit's user-interface thread, with its settings,
// its single-instance channel and the device's programs of its own.
constexpr unsigned kOperationWaitMs = 120000;

class CPaneProgram {
public:
    explicit CPaneProgram(EngineTest::CScratchFolder const& scratch)
        : m_registry(scratch.HostOf("config"))
        , m_launchLog(scratch.HostOf("launched.log"))
    {
        std::filesystem::create_directories(scratch.HostOf("run"));
        setenv("KELBRA_RUNTIME_DIR", scratch.HostOf("run").c_str(), 1);
        std::string const tool = scratch.HostOf("open-tool.sh");
        {
            std::ofstream out(tool);
            out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_launchLog << "'\n";
        }
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        SetShellToolForTesting(ShellTool::Open, tool);
    }
    ~CPaneProgram()
    {
        if (m_kit && !m_kit->Finished()) {
            PostMessage(MainWindowHandle(), WM_COMMAND, Command::Exit, 0);
            m_kit->WaitIdle();
        }
        m_kit.reset();
        SetShellToolForTesting(ShellTool::Open, {});
        ResetRegistryCacheForTesting();
        ResetSettingsForTesting();
    }

    // Settings stored before the start, as a previous run left them.
    void Store(const wchar_t* name, CWideString const& text) { CSettings::WriteString(L"Folder", name, text.Ptr()); }
    void Store(const wchar_t* name, Int32 value) { CSettings::WriteDword(L"Folder", name, value); }

    CUiTestKit& Start(CWideString const& text = CWideString(), int view = kViewPane1)
    {
        ResetRegistryCacheForTesting();
        ResetSettingsForTesting();
        Settings().General.dwSelectedTab = view;
        CSettings::WriteDword(L"General", L"dwSelectedTab", view);
        ResetSettingsForTesting();
        m_kit = std::make_unique<CUiTestKit>();
        std::wstring const commandLine = text.Ptr();
        m_kit->Run([commandLine] {
            int code = -1;
            if (InitialiseProgram(nullptr, commandLine, SW_SHOW) == StartResult::Running)
                code = RunMessageLoop();
            EndProgram();
            return code;
        });
        return *m_kit;
    }
    CUiTestKit& Kit() { return *m_kit; }

    HWND List(int pane)
    {
        return m_kit->OnUiThread([pane] { return MainFrame().Pane(pane).ListControl(); });
    }
    HWND Bar(int pane)
    {
        return m_kit->OnUiThread([pane] { return MainFrame().Pane(pane).HeaderBar(); });
    }
    std::string PathText(int pane)
    {
        return Narrow(m_kit->OnUiThread([pane] { return std::wstring(MainFrame().Pane(pane).PathText().Ptr()); }));
    }
    bool InArchive(int pane)
    {
        return m_kit->OnUiThread([pane] { return MainFrame().Pane(pane).IsInArchive(); });
    }
    std::vector<std::string> LogLines()
    {
        return m_kit->OnUiThread([] {
            std::vector<std::string> lines;
            for (auto const& line : MainFrame().LogView().Lines())
                lines.push_back(Narrow(line.text));
            return lines;
        });
    }
    // Whether a log line ends with `text` (lines may start with a time).
    bool Logged(std::string const& text)
    {
        for (std::string const& line : LogLines()) {
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    }
    // A tap on the tab of a view.
    void TapTab(int view)
    {
        HWND const frame = m_kit->OnUiThread([] { return MainFrame().Handle(); });
        RECT client {};
        GetClientRect(frame, &client);
        int const x = CViewTabs::TabLeft(view, client.right) + CViewTabs::TabWidth(client.right) / 2;
        int const y = (CViewTabs::StripTop(client.bottom) + CViewTabs::StripBottom(client.bottom)) / 2;
        m_kit->Tap(frame, POINT { x, y });
    }
    // The command as if chosen from the Menu.
    void Command(UINT id)
    {
        PostMessage(MainWindowHandle(), WM_COMMAND, id, 0);
        m_kit->WaitIdle();
    }
    std::string Launched() const { return HostExists(m_launchLog) ? ReadHostFile(m_launchLog) : std::string(); }
    // Whether the launch log comes to read `expected`: the launcher waits for
    // the tool only so long, and a busy machine may start it later.
    bool LaunchesReach(std::string const& expected)
    {
        return WaitFor([&] { return Launched() == expected; });
    }

    // The texts of a list's entries in display order.
    static std::vector<std::string> Entries(HWND list)
    {
        std::vector<std::string> texts;
        int const count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            texts.push_back(EntryText(list, i));
        return texts;
    }
    static std::string EntryText(HWND list, int position, int column = 0)
    {
        wchar_t buffer[512] = {};
        LVITEM item {};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 512;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
        return Narrow(buffer);
    }
    static int Position(HWND list, std::string const& text)
    {
        auto const entries = Entries(list);
        auto const found = std::find(entries.begin(), entries.end(), text);
        EXPECT_NE(found, entries.end()) << "no entry " << text;
        return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
    }
    static std::vector<std::string> Selected(HWND list)
    {
        std::vector<std::string> texts;
        int position = -1;
        while ((position = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(position),
                                                        LVNI_SELECTED)))
               >= 0)
            texts.push_back(EntryText(list, position));
        return texts;
    }
    static std::string Focused(HWND list)
    {
        int const position = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        return position < 0 ? std::string("<none>") : EntryText(list, position);
    }
    static POINT Centre(HWND list, int position)
    {
        RECT rect {};
        rect.left = LVIR_LABEL;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&rect));
        return POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    // Scrolls the entry into view (as the user would first) and taps it.
    void TapEntry(HWND list, std::string const& text)
    {
        int const position = Position(list, text);
        SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(position), FALSE);
        m_kit->WaitIdle();
        m_kit->Tap(list, Centre(list, position));
        // An item inside an archive is copied out by a worker under the
        // progress dialog, which idles meanwhile: wait for the worker too.
        EXPECT_TRUE(WaitForOperationWorkers(kOperationWaitMs)) << "the copy out did not end";
        m_kit->WaitIdle();
    }

    // The open message box, or null.
    HWND MessageBoxWindow() { return m_kit->FindByClass(L"KelbraMessageBox"); }
    // Presses a button of the open message box.
    void Answer(int button)
    {
        HWND box = MessageBoxWindow();
        ASSERT_TRUE(box) << "no message box";
        m_kit->Tap(GetDlgItem(box, button));
    }
    // Chooses item `index` of the open popup menu by the keys.
    void ChooseMenuItem(int index)
    {
        ASSERT_TRUE(m_kit->FindByClass(L"#32768")) << "no menu";
        for (int i = 0; i <= index; ++i)
            m_kit->Key(VK_DOWN);
        m_kit->Key(VK_RETURN);
    }
    // Waits for something the program does on another clock than the
    // kit's: the shell's file notifications and the watcher's settling time.
    bool WaitFor(std::function<bool()> const& condition)
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            m_kit->WaitIdle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    CRegistryOverride m_registry;
    std::string m_launchLog;
    std::unique_ptr<CUiTestKit> m_kit;
};

std::string HostOf(std::string const& devicePath) { return DevicePathToHostPath(Wide(devicePath).View()).value_or(""); }

std::string Device(EngineTest::CScratchFolder const& scratch, std::string const& relative)
{
    std::string path = Utf8(scratch.Device(relative));
    if ((relative.empty() || relative.back() == '/') && path.back() != '\\')
        path += "\\";
    return path;
}

}

TEST(Panes, OneTapOpensAnUnselectedItemButNotAMultipleSelection)
{
    EngineTest::CScratchFolder scratch;
    for (std::string name : { "a.txt", "b.txt", "c.txt", "d.txt" })
        scratch.MakeFile("files/" + name, name);
    scratch.MakeFolder("files/sub");
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    ASSERT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "sub", "a.txt", "b.txt", "c.txt", "d.txt" }));
    CUiTestKit::Screenshot("pane1-files-details");

    // A tap on an unselected file selects it alone and opens it at pointer-up.
    program.TapEntry(list, "b.txt");
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "b.txt" }));
    EXPECT_TRUE(program.LaunchesReach(scratch.HostOf("files/b.txt") + "\n")) << program.Launched();

    // A drag across three items selects them and opens nothing, also at pointer-up.
    kit.Drag(list, CPaneProgram::Centre(list, CPaneProgram::Position(list, "a.txt")),
             CPaneProgram::Centre(list, CPaneProgram::Position(list, "c.txt")));
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "a.txt", "b.txt", "c.txt" }));
    // A tap on an item of the selection keeps it and opens nothing.
    program.TapEntry(list, "b.txt");
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "a.txt", "b.txt", "c.txt" }));
    EXPECT_EQ(program.Launched(), scratch.HostOf("files/b.txt") + "\n");
    // Shift takes the range from the anchor; a tap on empty space clears.
    program.TapEntry(list, "d.txt");
    kit.KeyDown(VK_SHIFT);
    program.TapEntry(list, "b.txt");
    kit.KeyUp(VK_SHIFT);
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "b.txt", "c.txt", "d.txt" }));
    RECT client {};
    GetClientRect(list, &client);
    kit.Tap(list, POINT { client.right / 2, client.bottom - 4 });
    EXPECT_TRUE(CPaneProgram::Selected(list).empty());
    // A tap on a folder enters it.
    program.TapEntry(list, "sub");
    EXPECT_EQ(program.PathText(1), Device(scratch, "files/sub/"));
}

TEST(Panes, TapAndHoldOpensTheContextMenuAndThePointerUpDoesNothingMore)
{
    EngineTest::CScratchFolder scratch;
    for (std::string name : { "a.txt", "b.txt" })
        scratch.MakeFile("files/" + name, name);
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    kit.LongPress(list, CPaneProgram::Centre(list, CPaneProgram::Position(list, "b.txt")));
    HWND menu = kit.FindByClass(L"#32768");
    ASSERT_TRUE(menu) << "no context menu";
    CUiTestKit::Screenshot("pane-context-menu");
    kit.Key(VK_ESCAPE);
    EXPECT_FALSE(kit.FindByClass(L"#32768"));
    // The press selected the item; its pointer-up neither opened it nor
    // changed the selection.
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "b.txt" }));
    EXPECT_EQ(program.Launched(), "");
    // The next tap is an ordinary tap again.
    program.TapEntry(list, "a.txt");
    EXPECT_TRUE(program.LaunchesReach(scratch.HostOf("files/a.txt") + "\n")) << program.Launched();
}

TEST(Panes, MoreThanTwentyItemsAreNotOpened)
{
    EngineTest::CScratchFolder scratch;
    for (int i = 0; i < 21; ++i)
        scratch.MakeFile("many/f" + std::to_string(100 + i) + ".txt", "x");
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "many/")));
    CUiTestKit& kit = program.Start();
    program.Command(Command::SelectAll);
    EXPECT_EQ(CPaneProgram::Selected(program.List(1)).size(), 21u);
    program.Command(Command::Open);
    HWND box = program.MessageBoxWindow();
    ASSERT_TRUE(box);
    EXPECT_EQ(CUiTestKit::Text(box), L"Kelbra");
    program.Answer(IDOK);
    EXPECT_TRUE(program.Logged("项目太多"));
    EXPECT_EQ(program.Launched(), "");
    // Twenty are opened, each with the program.
    program.TapEntry(program.List(1), "f100.txt");
    kit.KeyDown(VK_SHIFT);
    program.TapEntry(program.List(1), "f119.txt");
    kit.KeyUp(VK_SHIFT);
    program.Command(Command::Open);
    EXPECT_FALSE(program.MessageBoxWindow());
    // Each of the twenty once (they open in the folder's order, not the list's).
    auto launchedFiles = [&] {
        std::set<std::string> files;
        std::istringstream lines(program.Launched());
        for (std::string line; std::getline(lines, line);)
            files.insert(line);
        return files;
    };
    std::set<std::string> expected;
    for (int i = 0; i < 20; ++i)
        expected.insert(scratch.HostOf("many/f" + std::to_string(100 + i) + ".txt"));
    EXPECT_TRUE(program.WaitFor([&] { return launchedFiles() == expected; })) << program.Launched();
    std::string const launched = program.Launched();
    EXPECT_EQ(std::count(launched.begin(), launched.end(), '\n'), 20);
}

TEST(Panes, UpAndDownWrapInDetailsViewAndLeaveOtherViews)
{
    EngineTest::CScratchFolder scratch;
    for (std::string name : { "a.txt", "b.txt", "c.txt" })
        scratch.MakeFile("files/" + name, name);
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    HWND frame = kit.OnUiThread([] { return MainFrame().Handle(); });
    program.TapEntry(list, "a.txt");
    EXPECT_EQ(kit.Focus(), list);
    ASSERT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "a.txt" }));
    // Up on the first item selects the last one.
    kit.Key(VK_UP);
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "c.txt" }));
    EXPECT_EQ(CPaneProgram::Focused(list), "c.txt");
    EXPECT_EQ(kit.Focus(), list);
    // Down on the last selects the first and gives the focus to the frame.
    kit.Key(VK_DOWN);
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "a.txt" }));
    EXPECT_EQ(kit.Focus(), frame);

    // In icon view both only hand the focus on.
    program.Command(Command::FirstListStyle + 0);
    kit.OnUiThread([list] { SetFocus(list); });
    kit.Key(VK_UP);
    EXPECT_EQ(CPaneProgram::Selected(list), (std::vector<std::string> { "a.txt" }));
    EXPECT_EQ(kit.Focus(), frame);
}

TEST(Panes, SortMenuOrdersByNameBothWaysAndFoldersWithTheDirection)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("files/b.txt", "bb");
    scratch.MakeFile("files/a.txt", "aaaa");
    scratch.MakeFile("files/c.txt", "c");
    scratch.MakeFolder("files/Folder");
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    HWND bar = program.Bar(1);
    RECT client {};
    GetClientRect(bar, &client);
    POINT const sortButton { client.right - 10, client.bottom / 2 };
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "Folder", "a.txt", "b.txt", "c.txt" }));

    auto chooseSortKey = [&](int index) {
        kit.Tap(bar, sortButton);
        // While the menu is open the button reads "排序".
        EXPECT_EQ(Narrow(kit.OnUiThread([] { return std::wstring(MainFrame().Pane(1).Bar().SortButtonText().Ptr()); })),
                  "排序");
        program.ChooseMenuItem(index);
    };
    auto sortText = [&] {
        return Narrow(kit.OnUiThread([] { return std::wstring(MainFrame().Pane(1).Bar().SortButtonText().Ptr()); }));
    };
    chooseSortKey(0);
    EXPECT_EQ(sortText(), "名称");
    // The same key again: descending, files before folders.
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "c.txt", "b.txt", "a.txt", "Folder" }));
    chooseSortKey(0);
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "Folder", "a.txt", "b.txt", "c.txt" }));
    // Size sorts ascending; folders first again.
    chooseSortKey(2);
    EXPECT_EQ(sortText(), "大小");
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "Folder", "c.txt", "b.txt", "a.txt" }));
    EXPECT_EQ(Settings().Folder.dwFirstID, 7);
    EXPECT_EQ(Settings().Folder.bFirstAsc, 1);
}

TEST(Panes, ArchivesAreWalkedIntoAndLeftAndPathsRunThroughThem)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    std::string const folder = Utf8(f.FolderPath(""));
    CPaneProgram program(f.scratch);
    // Started with a path through the archive into a folder inside it.
    CUiTestKit& kit = program.Start(Wide("\"" + folder + "tree.zip\\dir\\sub\""));
    HWND list = program.List(1);
    EXPECT_TRUE(program.InArchive(1));
    EXPECT_EQ(program.PathText(1), folder + "tree.zip\\dir\\sub\\");
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "b.txt" }));
    CUiTestKit::Screenshot("pane-inside-archive");

    // The path menu lists every level, the current one last; choosing one
    // inside the archive goes there.
    HWND bar = program.Bar(1);
    kit.Tap(bar, POINT { 20, 10 });
    EXPECT_EQ(Narrow(kit.OnUiThread([] { return std::wstring(MainFrame().Pane(1).Bar().PathButtonText().Ptr()); })),
              "显示");
    kit.Key(VK_ESCAPE);
    auto const levels = kit.OnUiThread([] {
        std::vector<std::string> texts;
        for (CWideString const& level : CPathSortBar::PathLevels(MainFrame().Pane(1).PathText()))
            texts.push_back(Narrow(level.Ptr()));
        return texts;
    });
    ASSERT_GE(levels.size(), 4u);
    EXPECT_EQ(levels.front(), "我的设备");
    int const dirLevel = static_cast<int>(levels.size()) - 2;
    kit.Tap(bar, POINT { 20, 10 });
    program.ChooseMenuItem(dirLevel);
    EXPECT_EQ(program.PathText(1), folder + "tree.zip\\dir\\");
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "sub", "a.txt" }));

    // Up from the archive's top goes back to its folder, focused on the archive.
    kit.SoftKey(0);
    EXPECT_EQ(program.PathText(1), folder + "tree.zip\\");
    kit.SoftKey(0);
    EXPECT_FALSE(program.InArchive(1));
    EXPECT_EQ(program.PathText(1), folder);
    EXPECT_EQ(CPaneProgram::Focused(list), "tree.zip");
    // A tap on the archive walks into it again.
    program.TapEntry(list, "tree.zip");
    EXPECT_TRUE(program.InArchive(1));
    EXPECT_EQ(CPaneProgram::Entries(list), (std::vector<std::string> { "dir", "top.txt" }));
}

TEST(Panes, ANestedArchiveChangedIsWrittenBackAfterTheQuestion)
{
    ServerTest::CArchiveFixture f;
    f.MakeNestedZip();
    f.scratch.MakeFile("replacement/new.txt", "new");
    ASSERT_EQ(HandlerTest::RunTool({ "zip", "-q", "../changed.zip", "new.txt" }, f.Host("replacement")).exitCode, 0);
    std::string const folder = Utf8(f.FolderPath(""));
    CPaneProgram program(f.scratch);
    CUiTestKit& kit = program.Start(Wide("\"" + folder + "outer.zip\""));
    HWND list = program.List(1);
    program.TapEntry(list, "inner.zip");
    ASSERT_EQ(program.PathText(1), folder + "outer.zip\\inner.zip\\");
    CWideString const copy
        = kit.OnUiThread([] { return MainFrame().Pane(1).Panel().Levels().Back().m_fullPath; });
    // Another program changes the opened copy.
    std::filesystem::copy_file(f.Host("changed.zip"), HostOf(Utf8(copy)),
                               std::filesystem::copy_options::overwrite_existing);
    kit.SoftKey(0);
    HWND box = program.MessageBoxWindow();
    ASSERT_TRUE(box) << "no question";
    EXPECT_EQ(CUiTestKit::Text(box), L"Kelbra");
    EXPECT_TRUE(GetDlgItem(box, IDCANCEL));
    program.Answer(IDOK);
    EXPECT_EQ(program.PathText(1), folder + "outer.zip\\");
    EXPECT_EQ(CPaneProgram::Focused(list), "inner.zip");
    WriteHostFile(f.Host("check.zip"), ServerTest::Contents(f.Host("outer.zip"), "inner.zip"));
    EXPECT_EQ(ServerTest::Listing(f.Host("check.zip")), (std::set<std::string> { "new.txt" }));
    EXPECT_FALSE(HostExists(HostOf(Utf8(copy))));
}

TEST(Panes, ATextOpenedFromAnArchiveIsWrittenBackAndTheOtherPaneSeesIt)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    std::string const folder = Utf8(f.FolderPath(""));
    CPaneProgram program(f.scratch);
    // Both panes show the same archive.
    program.Store(L"str2Path", Wide(folder + "tree.zip\\"));
    CUiTestKit& kit = program.Start(Wide("\"" + folder + "tree.zip\""));
    HWND list = program.List(1);
    program.TapEntry(list, "top.txt");
    ASSERT_TRUE(program.WaitFor([&] { return !program.Launched().empty(); }));
    std::string launched = program.Launched();
    launched.pop_back();
    EXPECT_EQ(ReadHostFile(launched), "top level");
    // The program saves the file: the question comes, and OK writes it back.
    {
        std::ofstream out(launched, std::ios::app);
        out << " edited";
    }
    ASSERT_TRUE(program.WaitFor([&] { return program.MessageBoxWindow() != nullptr; }));
    program.Answer(IDOK);
    ASSERT_TRUE(program.WaitFor([&] { return ServerTest::Contents(f.Host("tree.zip"), "top.txt") == "top level edited"; }));
    // Pane 2, inside the same archive, notices the change on its timer.
    program.TapTab(kViewPane2);
    HWND other = program.List(2);
    int const top = CPaneProgram::Position(other, "top.txt");
    kit.AdvanceClock(1000);
    EXPECT_TRUE(program.WaitFor([&] { return CPaneProgram::EntryText(other, top, 1) == "16 B"; }));
    // Pane 2 leaves the archive; opening it again while pane 1 is inside it is refused.
    kit.SoftKey(0);
    EXPECT_FALSE(program.InArchive(2));
    EXPECT_EQ(CPaneProgram::Focused(other), "tree.zip");
    program.TapEntry(other, "tree.zip");
    HWND box = program.MessageBoxWindow();
    ASSERT_TRUE(box);
    EXPECT_EQ(CUiTestKit::Text(box), L"无法打开压缩文件");
    program.Answer(IDOK);
    EXPECT_FALSE(program.InArchive(2));
}

TEST(Panes, ScreenshotsOfBothPanesInEachListStyle)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    std::string const folder = Utf8(f.FolderPath(""));
    CPaneProgram program(f.scratch);
    program.Store(L"str2Path", CWideString());
    CUiTestKit& kit = program.Start(Wide("\"" + folder + "tree.zip\\dir\""));
    const char* const styles[] = { "large-icons", "small-icons", "list", "details" };
    for (int style = 0; style < 4; ++style) {
        for (int pane : { 1, 2 }) {
            program.Command(Command::FirstView + pane);
            program.Command(Command::FirstListStyle + static_cast<UINT>(style));
            EXPECT_EQ(kit.OnUiThread([pane] { return MainFrame().Pane(pane).ListStyle(); }), style);
            CUiTestKit::Screenshot(std::string("pane") + std::to_string(pane) + "-" + styles[style]
                                   + (pane == 1 ? "-archive" : "-root"));
        }
    }
    EXPECT_TRUE(kit.OnUiThread([] { return MainFrame().Pane(2).IsAtRoot(); }));
    EXPECT_EQ(CPaneProgram::Entries(program.List(2)), (std::vector<std::string> { "我的设备" }));
    // At the root the bar reads ".." and taps on it do nothing.
    HWND bar = program.Bar(2);
    kit.Tap(bar, POINT { 20, 10 });
    EXPECT_FALSE(kit.FindByClass(L"#32768"));
}

TEST(Panes, HostNamesShowAsTheyAreAndOpenByteForByte)
{
    EngineTest::CScratchFolder scratch;
    std::string const longName = std::string(200, 'l') + ".txt";
    for (std::string const& name : { std::string("中文名.txt"), std::string("\xff\xfe.txt"), longName,
                                     std::string("Case.txt"), std::string("CASE.TXT") })
        scratch.MakeFile("names/" + name, name);
    std::string const longFolder = "folder with a name far too long for the header bar of a pane";
    scratch.MakeFolder("names/" + longFolder);
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "names/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    // Names are listed as they are: bytes that are no UTF-8 are characters of
    // their own (the screen shows a mark for each) that lead back to the bytes.
    std::vector<std::string> const entries = CPaneProgram::Entries(list);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], longFolder);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Case.txt"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "CASE.TXT"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "中文名.txt"), 1);
    int const odd = CPaneProgram::Position(list, "\xff\xfe.txt");
    wchar_t shown[64] = {};
    LVITEM cell {};
    cell.pszText = shown;
    cell.cchTextMax = 64;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(odd), reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(std::wstring(shown), (std::wstring { EscapeByte(0xFF), EscapeByte(0xFE) } + L".txt"));
    CUiTestKit::Screenshot("pane1-host-names");

    // Each case-only name opens its own file; the odd one by its bytes.
    std::string const expected[] = { "CASE.TXT", "Case.txt", "\xff\xfe.txt" };
    std::string launched;
    for (std::string const& name : expected) {
        program.TapEntry(list, name);
        launched += scratch.HostOf("names/" + name) + "\n";
        EXPECT_TRUE(program.LaunchesReach(launched)) << program.Launched();
    }

    // Inside the long-named folder the bar shortens the name before the sort button.
    program.TapEntry(list, longFolder);
    ASSERT_EQ(program.PathText(1), Device(scratch, "names/" + longFolder + "/"));
    CUiTestKit::Screenshot("pane1-long-folder-name");
    auto const [path, sort] = kit.OnUiThread([] {
        CPathSortBar& bar = MainFrame().Pane(1).Bar();
        return std::pair<RECT, RECT>(bar.PathButton(), bar.SortButton());
    });
    EXPECT_LE(path.right, sort.left);
    EXPECT_EQ(Narrow(kit.OnUiThread([] { return std::wstring(MainFrame().Pane(1).Bar().PathButtonText().Ptr()); })),
              longFolder);
}

TEST(Panes, TheDateColumnShowsWholeDatesAt192Dpi)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("files/a.txt", "a");
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 1);
    auto const [date, room, name, pane] = kit.OnUiThread([list] {
        // The date shows second, whatever column it is.
        int order[3] = {};
        SendMessage(list, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
        int const column = order[1];
        wchar_t buffer[64] = {};
        LVITEM item {};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(list, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
        std::wstring const text(buffer);
        HDC const hdc = GetDC(list);
        HGDIOBJ const old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
        SIZE extent {};
        GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(hdc, old);
        ReleaseDC(list, hdc);
        RECT client {};
        GetClientRect(MainFrame().Pane(1).Handle(), &client);
        // A cell's text keeps twice the list's two-pixel gap clear on each side.
        int const space = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)) - 4 * ScaleX(2);
        return std::tuple { text, space - static_cast<int>(extent.cx), static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0)),
                            static_cast<int>(client.right) };
    });
    CUiTestKit::Screenshot("pane1-date-column");
    ASSERT_GE(date.size(), 8u) << Narrow(date);
    EXPECT_GE(room, 0) << Narrow(date) << " is cut by " << -room << " pixels";
    EXPECT_GT(name, pane / 3) << "the name column keeps the largest share";
}

TEST(Panes, TheNameColumnTakesTheWidthTheOtherColumnsLeave)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("files/a.txt", "a");
    CPaneProgram program(scratch);
    program.Store(L"str1Path", Wide(Device(scratch, "files/")));
    CUiTestKit& kit = program.Start();
    HWND list = program.List(1);
    // The columns were measured for the view area even at start-up.
    RECT area {};
    GetClientRect(kit.OnUiThread([] { return MainFrame().Pane(1).Handle(); }), &area);
    for (int column : { 1, 2 })
        EXPECT_GT(SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0), 0) << column;
    struct {
        int width;
        int others;
    } const cases[] = { { 240, 60 }, { 480, 100 }, { 300, 0 } };
    for (auto const& c : cases) {
        int const name = kit.OnUiThread([&] {
            HWND const pane = MainFrame().Pane(1).Handle();
            for (WPARAM column : { 1, 2 })
                SendMessage(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(c.others, 0));
            MoveWindow(pane, 0, 0, c.width, area.bottom, TRUE);
            return static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0));
        });
        EXPECT_EQ(name, c.width - ScaleX(14) - 2 * c.others) << c.width;
    }
}

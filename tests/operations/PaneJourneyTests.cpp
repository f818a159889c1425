// The panes' operations in the whole program as a user drives them: entries
// selected in the list, commands chosen, the work done under the progress
// dialog, the lists showing the outcome. One journey: a file added to a new
// archive (which Info-ZIP accepts), two new folders, and a file copied from
// pane 1 into the archive open in pane 2.
#include "handlers/common/HandlerTestKit.h"
#include "platform/base/CodePages.h"
#include "platform/gui/CommCtrl.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "tests/operations/OperationsProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace HandlerTest;

std::string Narrow(std::wstring const& text) { return EncodeUtf8Replacing(text); }

class PaneJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("unzip"))
            GTEST_SKIP() << "Info-ZIP unzip is needed";
        m_program.Start();
    }
    std::string Host(std::string const& name) const { return m_program.Folder().HostOf(name); }
    std::wstring Device(std::string const& name) const { return m_program.Device(name); }
    HWND List(int pane)
    {
        return m_program.Kit().OnUiThread([pane] { return MainFrame().Pane(pane).ListControl(); });
    }
    static std::vector<std::string> Entries(HWND list)
    {
        std::vector<std::string> texts;
        int const count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t buffer[512] = {};
            LVITEM item {};
            item.pszText = buffer;
            item.cchTextMax = 512;
            SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            texts.push_back(Narrow(buffer));
        }
        return texts;
    }
    bool Listed(int pane, std::string const& text)
    {
        auto const entries = Entries(List(pane));
        return std::find(entries.begin(), entries.end(), text) != entries.end();
    }
    // Tap-and-hold on the entry selects it alone (a tap would open it too);
    // the context menu it brings up is closed again.
    void SelectEntry(int pane, std::string const& text)
    {
        HWND const list = List(pane);
        auto const entries = Entries(list);
        auto const found = std::find(entries.begin(), entries.end(), text);
        ASSERT_NE(found, entries.end()) << "no entry " << text;
        int const position = static_cast<int>(found - entries.begin());
        SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(position), FALSE);
        m_program.Kit().WaitIdle();
        RECT rect {};
        rect.left = LVIR_LABEL;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&rect));
        m_program.Kit().LongPress(list, POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
        ASSERT_TRUE(m_program.Kit().FindByClass(L"#32768")) << "no context menu";
        m_program.Kit().Key(VK_ESCAPE);
    }
    // The command as if chosen from the Menu; the test goes on while it runs.
    void Choose(UINT command)
    {
        m_program.Post([command] { SendMessage(MainWindowHandle(), WM_COMMAND, command, 0); });
    }
    void ChooseAndWait(UINT command)
    {
        Choose(command);
        m_program.WaitForPostedActions();
    }

    COperationsProgram m_program;
};

TEST_F(PaneJourneyTest, AddNewFoldersAndCopyIntoTheArchiveInTheOtherPane)
{
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), "alpha");
    WriteHostFile(Host("in/b.txt"), "beta");
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });
    ASSERT_TRUE(Listed(1, "a.txt"));

    SelectEntry(1, "a.txt");
    ChooseAndWait(Command::CompressNoDialog);
    auto const tested = RunTool({ "unzip", "-t", Host("in/a.zip") });
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_TRUE(m_program.BoxCaption().empty());

    std::string const newFolder = Narrow(LoadResString(30019).Ptr());
    ChooseAndWait(Command::NewFolder);
    ChooseAndWait(Command::NewFolder);
    EXPECT_TRUE(Listed(1, newFolder));
    EXPECT_TRUE(Listed(1, newFolder + "(2)"));
    EXPECT_TRUE(fs::is_directory(Host("in/" + newFolder + "(2)")));

    m_program.Kit().OnUiThread([this] { MainFrame().Pane(2).GoToPath(CWideString(Device("in/a.zip").c_str())); });
    ASSERT_TRUE(m_program.Kit().OnUiThread([] { return MainFrame().Pane(2).IsInArchive(); }));
    SelectEntry(1, "b.txt");
    ChooseAndWait(Command::CopyToAdjacent);
    EXPECT_TRUE(Listed(2, "b.txt")) << "pane 2 shows the archive with the new item";
    auto const listing = RunTool({ "unzip", "-Z1", Host("in/a.zip") });
    EXPECT_EQ(listing.output, "a.txt\nb.txt\n");
    EXPECT_TRUE(HostExists(Host("in/b.txt"))) << "a copy keeps its source";
    PostMessage(MainWindowHandle(), WM_COMMAND, Command::FirstView + kViewPane2, 0);
    m_program.Kit().WaitIdle();
    CUiTestKit::Screenshot("pane-copy-into-archive");
}

}

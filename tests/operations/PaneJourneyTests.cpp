// The panes' operations in the whole program as a user drives them: entries
// selected in the list, commands chosen, the work done under the progress
// dialog, the lists showing the outcome: a file added to a new
// archive (which Info-ZIP accepts), two new folders, and a file copied from
// pane 1 into the archive open in pane 2. Adding into an encrypted archive
// and opening its item ask for the password from the worker; a copy with a
// password into a 7z archive can hide its headers; after a deletion inside
// an archive, Left at the top and at the root still switches the view.
#include "handlers/common/HandlerTestKit.h"
#include "platform/base/CodePages.h"
#include "platform/gui/CommCtrl.h"
#include "platform/system/ShellExecute.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "tests/operations/OperationsProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

    // The item at `text` of the pane opened as a user does: selected, then Enter.
    void OpenEntry(int pane, std::string const& text)
    {
        SelectEntry(pane, text);
        m_program.Kit().Key(VK_RETURN);
    }
    bool InArchive(int pane)
    {
        return m_program.Kit().OnUiThread([pane] { return MainFrame().Pane(pane).IsInArchive(); });
    }
    // Answers the password question the worker puts.
    void AnswerPassword(std::wstring const& password)
    {
        ASSERT_TRUE(m_program.WaitForQuestion()) << "no question";
        ASSERT_EQ(CUiTestKit::Text(m_program.Kit().Foreground()), L"密码");
        m_program.Kit().Type(password);
        m_program.Kit().TapTitleOk();
    }
    // A stand-in for the program that opens files: it appends the contents
    // of the file it is handed to `log`.
    void UseOpenToolRecordingInto(std::string const& log)
    {
        std::string const script = Host("open-tool.sh");
        {
            std::ofstream out(script);
            out << "#!/bin/sh\ncat \"$1\" >> '" << log << "'\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        SetShellToolForTesting(ShellTool::Open, script);
    }
    void TearDown() override { SetShellToolForTesting(ShellTool::Open, {}); }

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

namespace {

TEST_F(PaneJourneyTest, AddingIntoAnEncryptedArchiveAndOpeningItsItemAskForThePasswordOnTheWorker)
{
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), "alpha");
    WriteHostFile(Host("in/b.txt"), "beta");
    ASSERT_EQ(RunTool({ "zip", "-q", "-P", "secret", Host("in/locked.zip"), "a.txt" }, Host("in")).exitCode, 0);
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });
    m_program.Kit().OnUiThread([this] { MainFrame().Pane(2).GoToPath(CWideString(Device("in/locked.zip").c_str())); });
    ASSERT_TRUE(InArchive(2));

    // The new item must be encrypted like the others: the password is asked.
    SelectEntry(1, "b.txt");
    Choose(Command::CopyToAdjacent);
    AnswerPassword(L"secret");
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_TRUE(m_program.BoxCaption().empty()) << Narrow(m_program.BoxText());
    EXPECT_TRUE(Listed(2, "^b.txt")) << "listed as encrypted: " << ::testing::PrintToString(Entries(List(2)));
    auto const tested = RunTool({ "unzip", "-t", "-P", "secret", Host("in/locked.zip") });
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    auto const read = RunTool({ "unzip", "-p", "-P", "secret", Host("in/locked.zip"), "b.txt" });
    EXPECT_EQ(read.output, "beta");
    auto const wrong = RunTool({ "unzip", "-p", "-P", "other", Host("in/locked.zip"), "b.txt" });
    EXPECT_NE(wrong.output, "beta") << "b.txt is stored encrypted";

    // Opening an item copies it out on the worker: the question comes from
    // there, and the program is handed the decoded copy.
    std::string const opened = Host("opened.log");
    UseOpenToolRecordingInto(opened);
    // Pane 2 lets the archive go, so that pane 1 may open it.
    m_program.Kit().OnUiThread([this] { MainFrame().Pane(2).GoToPath(CWideString(Device("in").c_str())); });
    OpenEntry(1, "locked.zip");
    ASSERT_TRUE(InArchive(1));
    OpenEntry(1, "^a.txt");
    AnswerPassword(L"secret");
    ASSERT_TRUE(m_program.WaitForPostedActions());
    m_program.WaitForOperation();
    EXPECT_EQ(HostExists(opened) ? ReadHostFile(opened) : "", "alpha");
}

TEST_F(PaneJourneyTest, AfterADeleteInsideAnArchiveTheRootPassesLeftToTheMainFrame)
{
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), "alpha");
    WriteHostFile(Host("in/b.txt"), "beta");
    ASSERT_EQ(RunTool({ "zip", "-q", Host("in/x.zip"), "a.txt", "b.txt" }, Host("in")).exitCode, 0);
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });
    OpenEntry(1, "x.zip");
    ASSERT_TRUE(InArchive(1));
    SelectEntry(1, "a.txt");
    Choose(Command::Delete);
    ASSERT_FALSE(m_program.BoxCaption().empty()) << "the deletion is asked first";
    m_program.AnswerBox(IDOK);
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_EQ(RunTool({ "unzip", "-Z1", Host("in/x.zip") }).output, "b.txt\n");
    EXPECT_FALSE(Listed(1, "a.txt"));

    // Up with the left soft key, level by level, to the device's top folder
    // (a long list in icon view: the list passes Left on) and then to the
    // root (a list of one entry): Left goes to the main frame at both.
    auto const path = [this] { return m_program.Kit().OnUiThread([] { return MainFrame().Pane(1).Panel().PathText(); }); };
    auto const view = [this] { return m_program.Kit().OnUiThread([] { return MainFrame().CurrentView(); }); };
    for (int level = 0; level < 32 && path() != CWideString(L"\\"); ++level)
        m_program.Kit().SoftKey(0);
    ASSERT_EQ(path(), CWideString(L"\\"));
    ChooseAndWait(Command::FirstListStyle);
    ASSERT_EQ(view(), kViewPane1);
    m_program.Kit().Key(VK_LEFT);
    EXPECT_EQ(view(), kViewHome);
    m_program.Kit().Key(VK_RIGHT);
    ASSERT_EQ(view(), kViewPane1);
    m_program.Kit().SoftKey(0);
    ASSERT_TRUE(m_program.Kit().OnUiThread([] { return MainFrame().Pane(1).IsAtRoot(); }));
    m_program.Kit().Key(VK_LEFT);
    EXPECT_EQ(view(), kViewHome);
}

TEST_F(PaneJourneyTest, CopyingWithAPasswordIntoA7zArchiveCanHideItsHeaders)
{
    if (!HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar is needed";
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), "alpha");
    WriteHostFile(Host("in/b.txt"), "beta");
    ASSERT_EQ(RunTool({ "bsdtar", "--format", "7zip", "-cf", Host("in/x.7z"), "a.txt" }, Host("in")).exitCode, 0);
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });
    m_program.Kit().OnUiThread([this] { MainFrame().Pane(2).GoToPath(CWideString(Device("in/x.7z").c_str())); });
    ASSERT_TRUE(InArchive(2));

    SelectEntry(1, "b.txt");
    Choose(Command::CopyWithPassword);
    HWND const dialog = m_program.Kit().Foreground();
    ASSERT_EQ(CUiTestKit::Text(dialog), L"密码");
    HWND const headers = m_program.Kit().FindById(1043, dialog);
    ASSERT_TRUE(headers) << "a 7z archive offers to hide its headers";
    m_program.Kit().Type(L"secret");
    m_program.Kit().Tap(m_program.Kit().FindById(1003, dialog));
    m_program.Kit().Type(L"secret");
    m_program.Kit().Tap(headers);
    EXPECT_EQ(CUiTestKit::Check(headers), static_cast<UINT>(BST_CHECKED));
    CUiTestKit::Screenshot("copy-with-password-7z");
    m_program.Kit().TapTitleOk();
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_TRUE(m_program.BoxCaption().empty()) << Narrow(m_program.BoxText());
    auto const listed = RunTool({ "bsdtar", "-tf", Host("in/x.7z") });
    EXPECT_EQ(listed.output.find("a.txt"), std::string::npos) << "no name shows without the password: " << listed.output;

    // The pane, which never asks while it opens, cannot list it either; the
    // extraction asks for the password and gets both items back.
    m_program.Kit().OnUiThread([this] { MainFrame().Pane(2).GoToPath(CWideString(Device("in").c_str())); });
    ChooseAndWait(Command::FirstView + kViewPane2);
    OpenEntry(2, "x.7z");
    EXPECT_FALSE(InArchive(2));
    SelectEntry(2, "x.7z");
    Choose(Command::ExtractToFolder);
    AnswerPassword(L"secret");
    while (m_program.WaitForQuestion())
        AnswerPassword(L"secret");
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_EQ(HostExists(Host("in/x/a.txt")) ? ReadHostFile(Host("in/x/a.txt")) : "", "alpha");
    EXPECT_EQ(HostExists(Host("in/x/b.txt")) ? ReadHostFile(Host("in/x/b.txt")) : "", "beta");
}

}

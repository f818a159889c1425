// The panes' operations in the whole program as a user drives them: entries
// selected in the list, commands chosen, the work done under the progress
// dialog, the lists showing the outcome: a file added to a new archive (which
// Info-ZIP accepts), two new folders, copies into the archive open in the
// other pane (an encrypted one asks for its password from the worker; a 7z
// one can hide its headers), an item opened from inside an archive, Left at
// the top and the root after a deletion inside an archive, each overwrite
// answer, a wrong password then the right one, pause then cancel, a rename
// inside an archive, archive to archive, and sending by e-mail.
#include "handlers/common/HandlerTestKit.h"
#include "operations/OperationDialogs.h"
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
    void TearDown() override
    {
        SetShellToolForTesting(ShellTool::Open, {});
        SetShellToolForTesting(ShellTool::Mail, {});
    }
    void ShowInPane(int pane, std::string const& path)
    {
        m_program.Kit().OnUiThread(
            [this, pane, path] { MainFrame().Pane(pane).GoToPath(CWideString(Device(path).c_str())); });
    }
    std::string ZipNames(std::string const& archive)
    {
        return RunTool({ "unzip", "-Z1", Host(archive) }).output;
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
    std::string const opened = Host("opened.log");
    UseOpenToolRecordingInto(opened);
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

TEST_F(PaneJourneyTest, EachOverwriteAnswerOfACopyBetweenThePanesDoesWhatItSays)
{
    fs::create_directories(Host("src"));
    WriteHostFile(Host("src/a.txt"), "new a");
    WriteHostFile(Host("src/b.txt"), "new b");
    // The copy takes the items in the folder's order (the file system's):
    // "first" and "second" are the files in that order.
    struct Case {
        const char* name;
        UINT answer; // the first answer; a second question is answered "no"
        int questions;
        const char* first;
        const char* second;
        bool renamed; // both new files under the _1 names
    } const cases[] = {
        { "yes", OverwritePromptResult::Yes, 2, "new", "old", false },
        { "no", OverwritePromptResult::No, 2, "old", "old", false },
        { "yes to all", OverwritePromptResult::YesToAll, 1, "new", "new", false },
        { "no to all", OverwritePromptResult::NoToAll, 1, "old", "old", false },
        { "rename", OverwritePromptResult::AutoRename, 1, "old", "old", true },
    };
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("src") + L"\"").c_str())); });
    bool const aFirst = m_program.Kit().OnUiThread([] {
        CPanel& panel = MainFrame().Pane(1).Panel();
        return panel.ItemCount() == 2 && panel.RelativeName(0) == CWideString(L"a.txt");
    });
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const out = std::string("out-") + c.name;
        fs::create_directories(Host(out));
        WriteHostFile(Host(out + "/a.txt"), "old a");
        WriteHostFile(Host(out + "/b.txt"), "old b");
        ShowInPane(2, out);
        ChooseAndWait(Command::SelectAll);
        Choose(Command::CopyToAdjacent);
        EXPECT_EQ(m_program.AnswerOverwritePrompts(static_cast<UINT>(c.answer)), c.questions);
        ASSERT_TRUE(m_program.WaitForPostedActions());
        EXPECT_TRUE(m_program.BoxCaption().empty()) << Narrow(m_program.BoxText());
        EXPECT_EQ(ReadHostFile(Host(out + "/a.txt")), std::string(aFirst ? c.first : c.second) + " a");
        EXPECT_EQ(ReadHostFile(Host(out + "/b.txt")), std::string(aFirst ? c.second : c.first) + " b");
        for (std::string const name : { "a", "b" }) {
            std::string const renamed = Host(out + "/" + name + "_1.txt");
            EXPECT_EQ(HostExists(renamed) ? ReadHostFile(renamed) : "", c.renamed ? "new " + name : "");
        }
        EXPECT_EQ(ReadHostFile(Host("src/a.txt")), "new a") << "a copy keeps its sources";
    }
}

TEST_F(PaneJourneyTest, AWrongPasswordEndsInTheWarningsAndTheRightOneExtracts)
{
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), std::string(3000, 'a'));
    ASSERT_EQ(RunTool({ "zip", "-q", "-P", "right", Host("in/locked.zip"), "a.txt" }, Host("in")).exitCode, 0);
    fs::remove(Host("in/a.txt"));
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });

    SelectEntry(1, "locked.zip");
    Choose(Command::ExtractToFolder);
    AnswerPassword(L"wrong");
    m_program.WaitForOperation();
    EXPECT_EQ(m_program.BoxCaption(), L"Kelbra");
    EXPECT_EQ(m_program.BoxText(), LoadResString(50064).Ptr());
    m_program.AnswerBox(IDOK);
    ASSERT_TRUE(m_program.WaitForPostedActions());

    SelectEntry(1, "locked.zip");
    Choose(Command::ExtractToFolder);
    AnswerPassword(L"right");
    // Whatever the wrong password left behind is written over.
    m_program.AnswerOverwritePrompts(OverwritePromptResult::YesToAll);
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_TRUE(m_program.BoxCaption().empty()) << Narrow(m_program.BoxText());
    EXPECT_EQ(HostExists(Host("in/locked/a.txt")) ? ReadHostFile(Host("in/locked/a.txt")) : "", std::string(3000, 'a'));
}

TEST_F(PaneJourneyTest, PausingThenCancellingAnAdditionLeavesNoArchive)
{
    fs::create_directories(Host("big"));
    WriteHostFile(Host("big/sparse.bin"), "");
    fs::resize_file(Host("big/sparse.bin"), 1ull << 30); // a gigabyte of holes
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("big") + L"\"").c_str())); });
    SelectEntry(1, "sparse.bin");
    Choose(Command::CompressNoDialog);
    ASSERT_EQ(CUiTestKit::SoftKeyText(1), L"暂停") << "the progress dialog is up";
    m_program.Kit().SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"继续");
    EXPECT_FALSE(m_program.PostedActionDone()) << "the job waits, paused";
    m_program.Kit().SoftKey(0);
    ASSERT_TRUE(m_program.WaitForPostedActions());
    std::vector<std::string> left;
    for (auto const& entry : fs::directory_iterator(Host("big")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "sparse.bin" }) << "no archive, whole or partial, is left";
    EXPECT_FALSE(Listed(1, "sparse.zip"));
}

TEST_F(PaneJourneyTest, RenameInsideAnArchiveCopyIntoAnotherArchiveAndMailAFile)
{
    fs::create_directories(Host("in"));
    WriteHostFile(Host("in/a.txt"), "alpha");
    WriteHostFile(Host("in/b.txt"), "beta");
    WriteHostFile(Host("in/report.txt"), "report");
    ASSERT_EQ(RunTool({ "zip", "-q", Host("in/x.zip"), "a.txt" }, Host("in")).exitCode, 0);
    ASSERT_EQ(RunTool({ "zip", "-q", Host("in/y.zip"), "b.txt" }, Host("in")).exitCode, 0);
    m_program.Kit().OnUiThread([this] { MainFrame().OpenPathInPane(CWideString((L"\"" + Device("in") + L"\"").c_str())); });

    // E-mail: the mail program is handed the file.
    std::string const mailLog = Host("mail.log");
    {
        std::ofstream out(Host("mail-tool.sh"));
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << mailLog << "'; done\n";
    }
    fs::permissions(Host("mail-tool.sh"), fs::perms::owner_all);
    SetShellToolForTesting(ShellTool::Mail, Host("mail-tool.sh"));
    SelectEntry(1, "report.txt");
    ChooseAndWait(Command::SendByMail);
    EXPECT_EQ(HostExists(mailLog) ? ReadHostFile(mailLog) : "", "--attach\n" + Host("in/report.txt") + "\n");

    // Rename inside the archive: the label is edited in place.
    OpenEntry(1, "x.zip");
    ASSERT_TRUE(InArchive(1));
    SelectEntry(1, "a.txt");
    ChooseAndWait(Command::Rename);
    m_program.Kit().Type(L"c.txt");
    m_program.Kit().Key(VK_RETURN);
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_EQ(ZipNames("in/x.zip"), "c.txt\n");
    EXPECT_TRUE(Listed(1, "c.txt"));

    // Archive to archive, through a temporary folder that is gone afterwards.
    auto const before = PaneCopyTemporaries();
    ShowInPane(2, "in/y.zip");
    ASSERT_TRUE(InArchive(2));
    // c.txt, just renamed, is still the one selected item.
    ChooseAndWait(Command::CopyToAdjacent);
    EXPECT_TRUE(m_program.BoxCaption().empty()) << Narrow(m_program.BoxText());
    EXPECT_EQ(ZipNames("in/y.zip"), "b.txt\nc.txt\n");
    EXPECT_EQ(RunTool({ "unzip", "-p", Host("in/y.zip"), "c.txt" }).output, "alpha");
    EXPECT_EQ(ZipNames("in/x.zip"), "c.txt\n") << "a copy keeps its source";
    EXPECT_EQ(PaneCopyTemporaries(), before) << "the temporary folder is gone";
    EXPECT_TRUE(Listed(2, "c.txt"));
}

}

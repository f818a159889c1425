// The panes' operations inside the running program, on a real pane model
// whose window side is a stand-in host: archives made from a selection and
// read by Info-ZIP, tested and extracted "here", refusals that only log or
// show their text, new folders with free names, renames, deletions in a
// folder and inside an archive (declining leaves the archive), selection by
// pattern, sending by e-mail through a stand-in mail program, and copies and
// moves between the panes: into an archive directly, archive to archive
// through a temporary folder that is gone afterwards, onto the own folder.
#include "engine/FileSystemHelpers.h"
#include "handlers/common/HandlerTestKit.h"
#include "operations/FolderOperations.h"
#include "operations/PaneCopy.h"
#include "operations/PanelOperations.h"
#include "platform/system/DevicePath.h"
#include "platform/system/ShellExecute.h"
#include "resources/StringTable.h"
#include "shell/Program.h"
#include "tests/operations/OperationsProgram.h"
#include "tests/panel/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace HandlerTest;
using EngineTest::Utf8;
using PanelTest::CFakePanelHost;

// Loads a string resource by id and converts it to UTF-8, so expected texts can be compared with
// the std::string messages and logs the fake host collects.
std::string Text(UINT id) { return Utf8(LoadResString(id)); }

// The pane's window side: boxes answered from the queue, copies through the
// operations under the progress dialog, questions owned by the main window.
class COperationsHost final : public CFakePanelHost {
public:
    // Dialogs and boxes the operations open get the running program's main window as their owner,
    // not anything of the fake host.
    HWND ParentWindow() const override { return MainWindowHandle(); }
    // Hands the host's copy request to the free CopyOrMoveItems with the panel's current folder;
    // this needs `panel`, which CPane's constructor sets before any operation can run.
    HRESULT CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination, bool move,
                            bool showErrors, CWideStringList* messageList) override
    {
        return ::CopyOrMoveItems(panel->Folder(), indices, destination, move, showErrors, messageList,
                                 MainWindowHandle());
    }
};

// A host and the panel built on it. The host is declared first, so it is constructed before the
// panel, which is handed a reference to it, and it is destroyed after the panel.
struct CPane {
    COperationsHost host;
    CPanel panel;

    // The back pointer lets the host's overrides reach the panel; `number` (1 or 2) is passed
    // through to the panel.
    explicit CPane(int number) : panel(host, number) { host.panel = &panel; }
};

class PanelOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before Start, so a missing tool leaves the program unstarted and both
        // panes null.
        if (!HaveTool("zip") || !HaveTool("unzip"))
            GTEST_SKIP() << "Info-ZIP zip and unzip are needed";
        m_program.Start();
        // The panes are created here and destroyed in TearDown on the UI thread, the thread on
        // which these tests make their panel calls.
        m_program.Kit().OnUiThread([this] {
            m_pane1 = std::make_unique<CPane>(1);
            m_pane2 = std::make_unique<CPane>(2);
        });
    }
    void TearDown() override
    {
        // When SetUp skipped, m_pane1 is null and the program was never started, so no call is
        // sent to the UI thread.
        if (m_pane1)
            m_program.Kit().OnUiThread([this] {
                m_pane1.reset();
                m_pane2.reset();
            });
    }
    std::string Host(std::string const& name) const { return m_program.Folder().HostOf(name); }
    std::wstring Device(std::string const& name) const { return m_program.Device(name); }
    void Write(std::string const& name, std::string const& contents)
    {
        // Parent folders are created first, so nested names such as "in/sub/b.txt" can be written
        // in one call.
        fs::create_directories(fs::path(Host(name)).parent_path());
        WriteHostFile(Host(name), contents);
    }
    void Zip(std::string const& archive, std::string const& folder, std::vector<std::string> const& names)
    {
        // zip runs with Host(folder) as its working directory, so the archive stores the names
        // relative to that folder; -r also takes in subfolders. A failed ASSERT_EQ only leaves
        // this helper, and the calling test goes on.
        std::vector<std::string> arguments { "zip", "-q", "-r", Host(archive) };
        arguments.insert(arguments.end(), names.begin(), names.end());
        ASSERT_EQ(RunTool(arguments, Host(folder)).exitCode, 0);
    }
    // The archive's item names as unzip lists them, sorted, one a line.
    std::string ZipListing(std::string const& archive)
    {
        auto const listing = RunTool({ "unzip", "-Z1", Host(archive) });
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        std::vector<std::string> names;
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        // Sorting makes the text independent of where an item was placed in the archive: after
        // c.txt is added to y.zip, the result is "b.txt\nc.txt\n" whatever the stored order.
        std::sort(names.begin(), names.end());
        std::string sorted;
        for (auto const& name : names)
            sorted += name + "\n";
        return sorted;
    }
    // Shows `path` (a folder, an archive, or a folder inside one) in `pane`
    // with the named items selected.
    void Show(CPane& pane, std::string const& path, std::vector<std::string> const& selected = {})
    {
        m_program.Kit().OnUiThread([&] {
            pane.panel.GoToPath(CWideString(Device(path).c_str()));
            // The list is reloaded after the path changes, so ItemCount and RelativeName describe
            // the new location before the names are searched.
            pane.panel.ReloadList(CWideString(), 0, false, CWideStringList());
            // Every item whose name matches is selected. A name with no match records a non-fatal
            // failure, and the remaining names are still handled.
            for (std::string const& name : selected) {
                bool found = false;
                for (UInt32 index = 0; index < pane.panel.ItemCount(); ++index) {
                    if (Utf8(pane.panel.RelativeName(static_cast<Int32>(index))) == name) {
                        pane.panel.SetSelected(static_cast<Int32>(index), true);
                        found = true;
                    }
                }
                EXPECT_TRUE(found) << "no item " << name << " in " << path;
            }
        });
        // The other pane's path is read at call time and is not updated later. The tests therefore
        // show pane 2 first and pane 1 after it, so pane 1 sees pane 2's current path.
        pane.host.otherPanePath = (&pane == m_pane1.get() ? m_pane2 : m_pane1)->panel.PathText();
    }
    // Runs an operation that may show the progress dialog and waits for its end.
    void RunOperation(std::function<void()> operation)
    {
        // Posting lets the test thread go on while a modal progress dialog may be up; the result
        // of WaitForPostedActions is ignored here, unlike in tests that ASSERT on it.
        m_program.Post(std::move(operation));
        m_program.WaitForPostedActions();
    }
    // Returns the index of the first item with that name, or -1 when there is none; tests use it
    // to compare item order and to pick the item to rename.
    Int32 Item(CPane& pane, std::string const& name)
    {
        return m_program.Kit().OnUiThread([&] {
            for (UInt32 index = 0; index < pane.panel.ItemCount(); ++index) {
                if (Utf8(pane.panel.RelativeName(static_cast<Int32>(index))) == name)
                    return static_cast<Int32>(index);
            }
            return Int32 { -1 };
        });
    }

    COperationsProgram m_program;
    std::unique_ptr<CPane> m_pane1;
    std::unique_ptr<CPane> m_pane2;
};

TEST_F(PanelOperationsTest, AnArchiveMadeFromTheSelectionPassesItsTestAndExtractsHere)
{
    Write("in/report.txt", "the report, the whole report");
    Write("in/notes.txt", "notes");
    Show(*m_pane1, "in", { "report.txt" });
    // One selected item: the archive takes the item's name without its extension, so report.txt
    // gives in/report.zip.
    RunOperation([this] { CompressSelection(m_pane1->panel, CCompressSelectionRequest {}); });
    auto const tested = RunTool({ "unzip", "-t", Host("in/report.zip") });
    EXPECT_EQ(tested.exitCode, 0) << "one item gives its name without extension: " << tested.output;
    EXPECT_EQ(ZipListing("in/report.zip"), "report.txt\n");

    Show(*m_pane1, "in", { "report.txt", "notes.txt" });
    RunOperation([this] { CompressSelection(m_pane1->panel, CCompressSelectionRequest {}); });
    EXPECT_EQ(RunTool({ "unzip", "-t", Host("in/in.zip") }).exitCode, 0) << "several items give their folder's name";

    Show(*m_pane1, "in", { "report.zip" });
    // The test's result box is modal, so the action stays open until AnswerBox. WaitForOperation
    // waits for the work, and only after the box is answered is the posted action done.
    m_program.Post([this] { TestSelection(m_pane1->panel); });
    m_program.WaitForOperation();
    EXPECT_EQ(m_program.BoxText(), std::wstring(LoadResString(50069).Ptr())) << "the test passed";
    m_program.AnswerBox(IDOK);
    ASSERT_TRUE(m_program.PostedActionDone());

    CWideString here;
    // For a selected in/report.zip the "here" folder is in/report: the archive's folder plus its
    // name without the extension.
    m_program.Kit().OnUiThread([&] { here = ExtractHereFolder(m_pane1->panel); });
    EXPECT_EQ(Utf8(here), Utf8(CWideString(Device("in/report").c_str())));
    RunOperation([&] { ExtractSelection(m_pane1->panel, here, false); });
    EXPECT_EQ(ReadHostFile(Host("in/report/report.txt")), "the report, the whole report");
    EXPECT_TRUE(m_program.BoxCaption().empty()) << "a good extraction shows no box";
}

TEST_F(PanelOperationsTest, RefusalsShowOrLogTheirTextAndRunNothing)
{
    Write("in/a.zip", "not looked at");
    Write("in/sub/b.txt", "b");
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::function<void(CPanel&)> operation;
        std::string message; // "title: text" shown, or empty
        std::string log;     // "level: text"
    } const cases[] = {
        { "test without selection", {}, [](CPanel& p) { TestSelection(p); }, "", "3: Must select at least one file" },
        { "test of a folder", { "a.zip", "sub" }, [](CPanel& p) { TestSelection(p); }, "",
          "3: Can't test selection that contains folder" },
        { "extract without selection", {}, [](CPanel& p) { ExtractSelection(p, CWideString(), false); },
          "Kelbra: " + Text(20034), "2: " + Text(20034) },
        { "extract of a folder", { "sub" }, [](CPanel& p) { ExtractSelection(p, CWideString(), false); },
          "Kelbra: " + Text(20035), "2: " + Text(20035) },
        { "compress without selection", {}, [](CPanel& p) { CompressSelection(p, CCompressSelectionRequest {}); },
          "Kelbra: " + Text(50036), "1: " + Text(50036) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        m_pane1->host.messages.clear();
        m_pane1->host.logs.clear();
        Show(*m_pane1, "in", c.selected);
        // Each refusal is called directly on the UI thread, not posted: it must return without
        // starting a driver, and the host records what would have been shown.
        m_program.Kit().OnUiThread([&] { c.operation(m_pane1->panel); });
        EXPECT_EQ(m_pane1->host.messages, c.message.empty() ? std::vector<std::string> {}
                                                             : std::vector<std::string> { c.message });
        // Exactly one log line is expected in every case, including the cases that show no
        // message.
        EXPECT_EQ(m_pane1->host.logs, std::vector<std::string> { c.log });
        EXPECT_FALSE(CUiTestKit::ForegroundMessageBox()) << "no driver ran";
        // The selection is cleared so the next case starts with only the items it lists.
        m_program.Kit().OnUiThread([&] { m_pane1->panel.DeselectAll(); });
    }
    // The device root is no file-system folder: it is not compressed.
    m_pane1->host.messages.clear();
    // The root is listed and its first entry selected, so the selection is not empty and the
    // refusal comes from the device root itself.
    m_program.Kit().OnUiThread([&] {
        m_pane1->panel.GoToRoot();
        m_pane1->panel.ReloadList(CWideString(), 0, false, CWideStringList());
        m_pane1->panel.SetSelected(0, true);
        CompressSelection(m_pane1->panel, CCompressSelectionRequest {});
    });
    EXPECT_EQ(m_pane1->host.messages, std::vector<std::string> { "Kelbra: " + Text(50035) });
}

TEST_F(PanelOperationsTest, NewFoldersTakeTheFirstFreeNameAndRenamesKeepTheFocusOnTheItem)
{
    Write("in/a.txt", "a");
    Show(*m_pane1, "in");
    // The second NewFolder finds the first name taken and adds "(2)"; each time, focus moves to
    // the new folder.
    m_program.Kit().OnUiThread([&] { NewFolder(m_pane1->panel); });
    EXPECT_TRUE(fs::is_directory(Host("in/" + Text(30019))));
    EXPECT_EQ(m_pane1->host.FocusedName(), Text(30019));
    m_program.Kit().OnUiThread([&] { NewFolder(m_pane1->panel); });
    EXPECT_TRUE(fs::is_directory(Host("in/" + Text(30019) + "(2)")));
    EXPECT_EQ(m_pane1->host.FocusedName(), Text(30019) + "(2)");

    Int32 const item = Item(*m_pane1, "a.txt");
    ASSERT_GE(item, 0);
    // A null new name models an edit the user cancelled: the call returns false and the file keeps
    // its name.
    EXPECT_FALSE(m_program.Kit().OnUiThread([&] { return RenameFocused(m_pane1->panel, item, nullptr); }))
        << "a cancelled edit changes nothing";
    EXPECT_TRUE(HostExists(Host("in/a.txt")));
    EXPECT_TRUE(m_program.Kit().OnUiThread([&] { return RenameFocused(m_pane1->panel, item, L"b.txt"); }));
    EXPECT_FALSE(HostExists(Host("in/a.txt")));
    EXPECT_EQ(ReadHostFile(Host("in/b.txt")), "a");
    // The saved state names the renamed item, so a reload puts the focus back on b.txt.
    EXPECT_EQ(Utf8(m_pane1->panel.SavedState().focusedName), "b.txt");
    EXPECT_TRUE(m_pane1->panel.SavedState().flag);
}

TEST_F(PanelOperationsTest, DeletingAsksFirstAndSparesAFolderOpenInTheOtherPane)
{
    Write("in/a.txt", "a");
    Write("in/open/c.txt", "c");
    Show(*m_pane2, "in/open");
    Show(*m_pane1, "in", { "a.txt" });
    // The queued IDNO is taken by the confirmation box; the host records that box as "title:
    // text".
    m_pane1->host.answers = { IDNO };
    m_program.Kit().OnUiThread([&] { DeleteSelection(m_pane1->panel, true); });
    EXPECT_EQ(m_pane1->host.messages, std::vector<std::string> { Text(40013) + ": " + "您确认要删除 a.txt？" });
    EXPECT_TRUE(HostExists(Host("in/a.txt"))) << "No keeps the file";
    m_pane1->host.answers = { IDYES };
    m_program.Kit().OnUiThread([&] { DeleteSelection(m_pane1->panel, true); });
    EXPECT_FALSE(HostExists(Host("in/a.txt")));

    m_pane1->host.messages.clear();
    // The folder shown in pane 2 is selected, and the confirmation is answered yes. The refusal
    // text then comes after the confirmation, which is why only the last message is checked.
    Show(*m_pane1, "in", { "open" });
    m_pane1->host.answers = { IDYES };
    m_program.Kit().OnUiThread([&] { DeleteSelection(m_pane1->panel, true); });
    EXPECT_EQ(m_pane1->host.messages.back(), "Kelbra: " + Text(50061));
    EXPECT_TRUE(HostExists(Host("in/open/c.txt")));
}

TEST_F(PanelOperationsTest, DeletingInsideAnArchiveRewritesItAndDecliningLeavesTheArchive)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    Zip("x.zip", "src", { "a.txt", "b.txt" });
    Show(*m_pane1, "x.zip", { "a.txt" });
    // Deleting inside an archive rewrites the archive file, so it is posted like any operation
    // that may show the progress dialog.
    RunOperation([this] { DeleteSelection(m_pane1->panel, true); });
    EXPECT_EQ(ZipListing("x.zip"), "b.txt\n");
    EXPECT_EQ(m_pane1->host.ListedNames(), std::vector<std::string> { "b.txt" });
    EXPECT_EQ(RunTool({ "unzip", "-t", Host("x.zip") }).exitCode, 0);

    Show(*m_pane1, "x.zip", { "b.txt" });
    // IDCANCEL is the answer the host gives the confirmation box; neither the archive nor its
    // listing changes.
    m_pane1->host.answers = { IDCANCEL };
    RunOperation([this] { DeleteSelection(m_pane1->panel, true); });
    EXPECT_EQ(ZipListing("x.zip"), "b.txt\n");
    EXPECT_TRUE(m_pane1->panel.IsFileSystem()) << "the pane is back in the folder holding the archive";
    EXPECT_EQ(m_pane1->host.FocusedName(), "x.zip");
}

TEST_F(PanelOperationsTest, SelectionByPatternIgnoresCaseAndInvertClears)
{
    Write("in/a.txt", "");
    Write("in/B.TXT", "");
    Write("in/c.doc", "");
    Show(*m_pane1, "in");
    // Reads the selected names on the UI thread and sorts them, so the comparison does not depend
    // on list order.
    auto selected = [&] {
        return m_program.Kit().OnUiThread([&] {
            std::vector<std::string> names;
            for (UInt32 index : m_pane1->panel.SelectedIndices())
                names.push_back(Utf8(m_pane1->panel.RelativeName(static_cast<Int32>(index))));
            std::sort(names.begin(), names.end());
            return names;
        });
    };
    // "*.txt" matches a.txt and B.TXT regardless of case, and the call returns 2.
    EXPECT_EQ(m_program.Kit().OnUiThread([&] { return SelectByPattern(m_pane1->panel, L"*.txt", false); }), 2);
    EXPECT_EQ(selected(), (std::vector<std::string> { "B.TXT", "a.txt" }));
    // With true as the second argument, the same two items, matched by "?.TxT", are removed from
    // the selection; the call returns 2 again and nothing stays selected.
    EXPECT_EQ(m_program.Kit().OnUiThread([&] { return SelectByPattern(m_pane1->panel, L"?.TxT", true); }), 2);
    EXPECT_TRUE(selected().empty());
}

TEST_F(PanelOperationsTest, SendingByMailHandsTheFirstSelectedFileToTheMailProgram)
{
    Write("in/report.txt", "r");
    std::string const log = Host("mail.log");
    std::string const script = Host("mail-tool.sh");
    {
        // The script writes each argument on its own line, so the log shows exactly what the mail
        // program was handed: "--attach", then the file's path.
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    SetShellToolForTesting(ShellTool::Mail, script);
    Show(*m_pane1, "in", { "report.txt" });
    EXPECT_TRUE(m_program.Kit().OnUiThread([&] { return SendSelectionByMail(m_pane1->panel); }));
    // The default mail tool is restored right after the call, before the expectations are checked.
    SetShellToolForTesting(ShellTool::Mail, {});
    EXPECT_EQ(ReadHostFile(log), "--attach\n" + Host("in/report.txt") + "\n");
}

// A default request with only `move` set.
CPaneCopyRequest Move()
{
    CPaneCopyRequest request;
    request.move = true;
    return request;
}

TEST_F(PanelOperationsTest, CopiesIntoAnArchiveGoDirectlyOrThroughATemporaryFolderThatIsGoneAfterwards)
{
    Write("in/c.txt", "c");
    Write("in/d.txt", "d");
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    Zip("x.zip", "src", { "a.txt" });
    Zip("y.zip", "src", { "b.txt" });

    Show(*m_pane2, "y.zip");
    Show(*m_pane1, "in", { "c.txt" });
    // Pane 1 holds a plain folder, so c.txt is added straight into y.zip open in pane 2.
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, CPaneCopyRequest {}); });
    EXPECT_EQ(ZipListing("y.zip"), "b.txt\nc.txt\n");
    EXPECT_TRUE(HostExists(Host("in/c.txt"))) << "a copy keeps its source";

    Show(*m_pane1, "in", { "d.txt" });
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, Move()); });
    EXPECT_EQ(ZipListing("y.zip"), "b.txt\nc.txt\nd.txt\n");
    EXPECT_FALSE(HostExists(Host("in/d.txt"))) << "a move removes its source once the archive holds it";

    // The set of temporary folders is recorded before the archive-to-archive copy, so the count
    // afterwards can show none was left behind.
    auto const before = PaneCopyTemporaries();
    Show(*m_pane1, "x.zip", { "a.txt" });
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, CPaneCopyRequest {}); });
    EXPECT_EQ(ZipListing("y.zip"), "a.txt\nb.txt\nc.txt\nd.txt\n");
    EXPECT_EQ(ZipListing("x.zip"), "a.txt\n");
    EXPECT_EQ(PaneCopyTemporaries(), before) << "the temporary folder is gone";
    auto const extracted = RunTool({ "unzip", "-p", Host("y.zip"), "a.txt" });
    EXPECT_EQ(extracted.output, "a");
    EXPECT_TRUE(m_program.BoxCaption().empty());
}

TEST_F(PanelOperationsTest, AMoveIntoAnArchiveThatFailsKeepsEverySource)
{
    Write("in/e.txt", "e");
    Write("in/f.txt", "f");
    Write("src/b.txt", "b");
    Zip("y.zip", "src", { "b.txt" });
    Show(*m_pane2, "y.zip");
    Show(*m_pane1, "in", { "e.txt", "f.txt" });
    // The panel still lists f.txt, so the move includes a file that no longer exists, and the
    // addition to the archive fails.
    fs::remove(Host("in/f.txt")); // gone after the pane listed it
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, Move()); });
    EXPECT_EQ(ReadHostFile(Host("in/e.txt")), "e") << "nothing is removed before the archive holds it";
    EXPECT_EQ(ZipListing("y.zip"), "b.txt\n");
    // The failure's system text, shown and logged.
    ASSERT_EQ(m_pane1->host.messages.size(), 1u);
    std::string const& shown = m_pane1->host.messages[0];
    // The seven characters of "Error: " are stripped, so the same text is expected in the log at
    // level 1.
    ASSERT_TRUE(shown.starts_with("Error: ")) << shown;
    EXPECT_NE(std::find(m_pane1->host.logs.begin(), m_pane1->host.logs.end(), "1: " + shown.substr(7)),
              m_pane1->host.logs.end());
}

TEST_F(PanelOperationsTest, EachOverwriteAnswerOfAFolderCopyDoesWhatItSays)
{
    Write("src/a.txt", "new a");
    Write("src/b.txt", "new b");
    // The folder copies in the order of its items, which is the file
    // system's: "first" and "second" are the files in that order.
    struct Case {
        const char* name;
        UINT answer; // the first answer; a second question is answered "no"
        int questions;
        const char* first;
        const char* second;
        bool renamed; // both new files under the _1 names
    } const cases[] = {
        { "yes", 32810, 2, "new", "old", false },       { "no", 32811, 2, "old", "old", false },
        { "yes to all", 32812, 1, "new", "new", false }, { "no to all", 32813, 1, "old", "old", false },
        { "rename", 32814, 1, "old", "old", true },      { "cancel", 2, 1, "old", "old", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const out = std::string("out-") + c.name;
        Write(out + "/a.txt", "old a");
        Write(out + "/b.txt", "old b");
        Show(*m_pane2, out);
        Show(*m_pane1, "src", { "a.txt", "b.txt" });
        // The index order in the pane decides which file is asked about first. For example, with
        // a.txt first and the answer "yes", a.txt gets "new a" and b.txt keeps "old b".
        bool const aFirst = Item(*m_pane1, "a.txt") < Item(*m_pane1, "b.txt");
        // Messages are cleared so that only boxes from this case are counted.
        m_pane1->host.messages.clear();
        m_program.Post([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, CPaneCopyRequest {}); });
        // Each case's answer value is passed unchanged, and the number of questions answered is
        // compared with `questions`.
        EXPECT_EQ(m_program.AnswerOverwritePrompts(c.answer), c.questions);
        ASSERT_TRUE(m_program.WaitForPostedActions());
        EXPECT_TRUE(m_pane1->host.messages.empty()) << "no box, also not for a cancel";
        EXPECT_EQ(ReadHostFile(Host(out + "/a.txt")), std::string(aFirst ? c.first : c.second) + " a");
        EXPECT_EQ(ReadHostFile(Host(out + "/b.txt")), std::string(aFirst ? c.second : c.first) + " b");
        for (std::string const name : { "a", "b" }) {
            std::string const renamed = Host(out + "/" + name + "_1.txt");
            EXPECT_EQ(HostExists(renamed) ? ReadHostFile(renamed) : "", c.renamed ? "new " + name : "");
        }
    }
}

TEST_F(PanelOperationsTest, CopiesOutOfAnArchiveAndOntoTheOwnFolder)
{
    Write("src/a.txt", "a");
    Write("in/report.txt", "r");
    Zip("x.zip", "src", { "a.txt" });
    fs::create_directories(Host("out"));

    Show(*m_pane2, "out");
    Show(*m_pane1, "x.zip", { "a.txt" });
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, CPaneCopyRequest {}); });
    EXPECT_EQ(ReadHostFile(Host("out/a.txt")), "a");
    // The destination pane lists a.txt after the copy, so it was reloaded.
    EXPECT_EQ(m_pane2->host.ListedNames(), std::vector<std::string> { "a.txt" }) << "the destination reloads";

    // A chosen destination that does not exist yet: one item under its full name.
    Show(*m_pane1, "in", { "report.txt" });
    CPaneCopyRequest chosen;
    // The destination is a full file path whose folders do not exist yet; the single item is
    // written under that name, with its folders created.
    chosen.chosenDestination = CWideString(Device("deep/er/copy.txt").c_str());
    RunOperation([&] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, chosen); });
    EXPECT_EQ(ReadHostFile(Host("deep/er/copy.txt")), "r");

    // Both panes now show "in". A move onto the item's own folder changes nothing, while a copy
    // makes report_1.txt beside the untouched report.txt.
    Show(*m_pane2, "in");
    Show(*m_pane1, "in", { "report.txt" });
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, Move()); });
    EXPECT_FALSE(HostExists(Host("in/report_1.txt"))) << "a move onto the own folder does nothing";
    RunOperation([this] { CopyBetweenPanes(m_pane1->panel, m_pane2->panel, CPaneCopyRequest {}); });
    EXPECT_EQ(ReadHostFile(Host("in/report_1.txt")), "r");
    EXPECT_EQ(ReadHostFile(Host("in/report.txt")), "r");
}

}

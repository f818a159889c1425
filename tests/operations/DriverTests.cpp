// The compress and extract drivers inside the running program: archives
// they write are read by Info-ZIP, archives Info-ZIP writes are tested and
// extracted, a damaged archive never passes its test, each overwrite answer
// does what it says, a wrong password ends in the warnings, sources that
// cannot be read are logged, and a paused then cancelled job leaves no
// archive behind.
#include "handlers/common/HandlerTestKit.h"
#include "operations/CompressDriver.h"
#include "operations/ExtractDriver.h"
#include "operations/OperationThread.h"
#include "operations/ProgressDisplay.h"
#include "platform/system/DevicePath.h"
#include "resources/StringTable.h"
#include "tests/operations/OperationsProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace HandlerTest;

// Loads a program resource string by id, so the expected messages come from the same table the
// program shows.
std::wstring Text(UINT id) { return std::wstring(LoadResString(id).Ptr()); }

// Wraps a path in double quotes so that a path with spaces stays one argument of the driver's
// command line.
std::wstring Quoted(std::wstring const& path) { return L"\"" + path + L"\""; }

// Each test starts the program once. Compress and Extract post the driver to the program's thread
// and return at once, so a test must wait (WaitForOperation or WaitForPostedActions) before it
// reads m_result.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before Start(), so the program is never started for a test that cannot
        // run.
        if (!HaveTool("zip") || !HaveTool("unzip"))
            GTEST_SKIP() << "Info-ZIP zip and unzip are needed";
        m_program.Start();
    }
    std::string Host(std::string const& name) const { return m_program.Folder().HostOf(name); }
    std::wstring Device(std::string const& name) const { return m_program.Device(name); }
    void Write(std::string const& name, std::string const& contents)
    {
        fs::create_directories(fs::path(Host(name)).parent_path());
        WriteHostFile(Host(name), contents);
    }
    // Runs a driver on the program's thread; the test goes on while it runs.
    void Compress(std::wstring const& command)
    {
        // The posted action writes m_result on the program's thread while the test thread reads
        // it, which is why m_result is atomic.
        m_program.Post([this, command] { m_result = CompressWithCommand(CWideString(command.c_str())); });
    }
    void Extract(std::wstring const& command, bool test)
    {
        m_program.Post([this, command, test] { m_result = ExtractWithCommand(CWideString(command.c_str()), test); });
    }
    std::wstring ForegroundTitle() { return CUiTestKit::Text(m_program.Kit().Foreground()); }
    COperationsProgram m_program;
    std::atomic<bool> m_result { false };
};

TEST_F(DriverTest, AddingMakesAnArchiveUnzipAcceptsAndLogsSourcesItCouldNotRead)
{
    Write("in/a.txt", "alpha alpha alpha");
    Write("in/sub/b.txt", "beta");
    // One run adds a single file, a whole folder and a source that does not exist, so both the
    // archive's contents and the log of unreadable sources can be checked.
    Compress(L"a -tzip " + Quoted(Device("x.zip")) + L" " + Quoted(Device("in/a.txt")) + L" "
             + Quoted(Device("in/sub")) + L" " + Quoted(Device("in/gone.txt")) + L" ");
    m_program.WaitForOperation();
    ASSERT_TRUE(m_program.PostedActionDone());
    EXPECT_TRUE(m_result) << "a source that is missing does not fail the run";
    // Info-ZIP tests the archive and names each entry. The folder's file must show up as
    // "sub/b.txt", i.e. kept below its folder's name.
    auto const listing = RunTool({ "unzip", "-t", Host("x.zip") });
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("a.txt"), std::string::npos);
    EXPECT_NE(listing.output.find("sub/b.txt"), std::string::npos);
    bool warned = false;
    std::string log;
    for (auto const& line : m_program.LogLines()) {
        // A warning counts only if it starts with "WARNING: " and ends with the missing source's
        // device path. The whole log is gathered only to print it on failure.
        warned = warned || (line.starts_with(L"WARNING: ") && line.ends_with(Device("in/gone.txt")));
        log += EncodeUtf8Replacing(line) + "\n";
    }
    EXPECT_TRUE(warned) << "the missing source is named in the log:\n" << log;
    EXPECT_TRUE(m_program.BoxCaption().empty()) << "a successful run shows no box";
}

TEST_F(DriverTest, ATestPassesOnlyWhenNoItemFailed)
{
    Write("a.txt", std::string(4000, 'a'));
    Write("b.txt", std::string(3000, 'b'));
    // -0 stores without compression, so b.txt's 3000 'b' bytes appear verbatim in the archive and
    // can be found and changed below.
    ASSERT_EQ(RunTool({ "zip", "-0", "-q", Host("sound.zip"), "a.txt", "b.txt" }, Host("")).exitCode, 0);
    // The same archive with one stored byte of b.txt changed.
    auto bytes = ReadFileBytes(Host("sound.zip"));
    std::string const contents(bytes.begin(), bytes.end());
    std::size_t const at = contents.find(std::string(3000, 'b'));
    ASSERT_NE(at, std::string::npos);
    // Changes a byte in the middle of b.txt's stored run. a.txt's run is untouched, so only b.txt
    // should fail its check.
    bytes[at + 1500] = 'x';
    WriteFileBytes(Host("damaged.zip"), bytes);

    // The second argument `true` runs the extract driver in test mode, matching the "t" command.
    Extract(L"t  -an -ai!" + Quoted(Device("sound.zip")) + L" ", true);
    m_program.WaitForOperation();
    // A passing test ends in a box with the test caption and resource text 50069, which must be
    // answered before the run's result is read.
    EXPECT_EQ(m_program.BoxCaption(), L"Kelbra - Test");
    EXPECT_EQ(m_program.BoxText(), Text(50069));
    m_program.AnswerBox(IDOK);
    EXPECT_TRUE(m_result);
    EXPECT_TRUE(m_program.LogHas(L"Test Extraction OK"));
    EXPECT_TRUE(m_program.LogHas(Text(50060)));

    Extract(L"t  -an -ai!" + Quoted(Device("damaged.zip")) + L" ", true);
    m_program.WaitForOperation();
    // The damaged archive must not reach the passing box; resource text 50064 is shown instead,
    // and the result is false.
    EXPECT_EQ(m_program.BoxCaption(), L"Kelbra") << "the warnings box, never the passed box";
    EXPECT_EQ(m_program.BoxText(), Text(50064));
    m_program.AnswerBox(IDOK);
    EXPECT_FALSE(m_result);
    auto const lines = m_program.LogLines();
    // The archive's device path is a log line of its own. The line right after it must be b.txt's
    // check failure, and a.txt must not be named in between.
    auto const name = std::find(lines.begin(), lines.end(), Device("damaged.zip"));
    ASSERT_NE(name, lines.end()) << "the archive is named before its items";
    ASSERT_NE(name + 1, lines.end());
    EXPECT_EQ(*(name + 1), L"文件 b.txt 校验失败。文件可能已损坏。");
}

TEST_F(DriverTest, EachOverwriteAnswerDoesWhatItSays)
{
    Write("src/a.txt", "new a");
    Write("src/b.txt", "new b");
    // x.zip holds the new contents. Each case below first fills its own folder with the old
    // contents, so extraction meets two existing files.
    ASSERT_EQ(RunTool({ "zip", "-q", Host("x.zip"), "a.txt", "b.txt" }, Host("src")).exitCode, 0);
    struct Case {
        const char* name;
        UINT answer; // the first answer; a second question is answered "no"
        int questions;
        const char* a;
        const char* b;
        const char* renamedA; // a_1.txt, when made
        const char* renamedB;
    } const cases[] = {
        { "yes", 32810, 2, "new a", "old b", nullptr, nullptr },
        { "no", 32811, 2, "old a", "old b", nullptr, nullptr },
        { "yes to all", 32812, 1, "new a", "new b", nullptr, nullptr },
        { "no to all", 32813, 1, "old a", "old b", nullptr, nullptr },
        { "rename", 32814, 1, "old a", "old b", "new a", "new b" },
        { "cancel", 2, 1, "old a", "old b", nullptr, nullptr },
    };
    // Every case gets its own output folder, so the files one answer leaves behind cannot affect
    // the next case.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const out = std::string("out-") + c.name;
        Write(out + "/a.txt", "old a");
        Write(out + "/b.txt", "old b");
        Extract(L"x -o" + Quoted(Device(out) + L"\\") + L"  -an -ai!" + Quoted(Device("x.zip")) + L" ", false);
        // Only the first case waits for the question to show, to take the screenshot. The others
        // go straight to answering.
        if (c.answer == 32810 && m_program.WaitForQuestion())
            CUiTestKit::Screenshot("overwrite-prompt");
        // Returns how many prompts came. The answers that apply to all, rename and cancel stop
        // after one prompt; a plain yes or no is asked once per file, i.e. twice.
        int const questions = m_program.AnswerOverwritePrompts(c.answer);
        m_program.WaitForOperation();
        EXPECT_EQ(questions, c.questions);
        EXPECT_TRUE(m_program.BoxCaption().empty()) << "no box, also not for a cancel";
        EXPECT_EQ(ReadHostFile(Host(out + "/a.txt")), c.a);
        EXPECT_EQ(ReadHostFile(Host(out + "/b.txt")), c.b);
        // A file that was never made reads as "", and a null expectation is compared as "". So for
        // every case but rename, the check also proves no a_1.txt or b_1.txt exists.
        EXPECT_EQ(HostExists(Host(out + "/a_1.txt")) ? ReadHostFile(Host(out + "/a_1.txt")) : "",
                  c.renamedA ? c.renamedA : "");
        EXPECT_EQ(HostExists(Host(out + "/b_1.txt")) ? ReadHostFile(Host(out + "/b_1.txt")) : "",
                  c.renamedB ? c.renamedB : "");
        ASSERT_TRUE(m_program.PostedActionDone());
    }
}

TEST_F(DriverTest, AWrongPasswordEndsInTheWarningsNamingTheArchiveOnce)
{
    Write("src/a.txt", std::string(2000, 'a'));
    Write("src/b.txt", std::string(2000, 'b'));
    // -P gives Info-ZIP the password, so both items are stored encrypted with "right".
    ASSERT_EQ(RunTool({ "zip", "-q", "-P", "right", Host("locked.zip"), "a.txt", "b.txt" }, Host("src")).exitCode, 0);
    Extract(L"x -o" + Quoted(Device("out") + L"\\") + L"  -an -ai!" + Quoted(Device("locked.zip")) + L" ", false);
    ASSERT_TRUE(m_program.WaitForQuestion());
    ASSERT_EQ(ForegroundTitle(), L"密码") << "the password is asked";
    // Types a different password into the question and confirms with the title's OK, so extraction
    // goes on with a wrong key.
    m_program.Kit().Type(L"wrong");
    CUiTestKit::Screenshot("password-question");
    m_program.Kit().TapTitleOk();
    m_program.WaitForOperation();
    EXPECT_EQ(m_program.BoxCaption(), L"Kelbra");
    EXPECT_EQ(m_program.BoxText(), Text(50064));
    m_program.AnswerBox(IDOK);
    EXPECT_FALSE(m_result);
    auto const lines = m_program.LogLines();
    // Both items fail, but the archive's device path must appear in the log exactly once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Device("locked.zip")), 1);
    int itemLines = 0;
    for (auto const& line : lines) {
        for (std::wstring const item : { L"a.txt", L"b.txt" }) {
            // An item may fail either on its data or on its check, depending on where the wrong
            // key shows. Either message counts, and the total of 2 means one line per item.
            if (line == L"加密文件 " + item + L" 数据错误。请检查密码是否正确？"
                || line == L"加密文件 " + item + L" 校验失败。请检查密码是否正确？")
                ++itemLines;
        }
    }
    EXPECT_EQ(itemLines, 2);
}

TEST_F(DriverTest, AddingToAnEncryptedArchiveWithoutAPasswordAsksForOne)
{
    Write("src/a.txt", "alpha");
    Write("src/b.txt", "beta");
    // locked.zip holds only a.txt, encrypted. Adding b.txt to it must ask for the archive's
    // password.
    ASSERT_EQ(RunTool({ "zip", "-q", "-P", "secret", Host("locked.zip"), "a.txt" }, Host("src")).exitCode, 0);
    Compress(L"a -tzip " + Quoted(Device("locked.zip")) + L" " + Quoted(Device("src/b.txt")) + L" ");
    ASSERT_TRUE(m_program.WaitForQuestion()) << "the password is asked";
    ASSERT_EQ(ForegroundTitle(), L"密码");
    m_program.Kit().Type(L"secret");
    m_program.Kit().TapTitleOk();
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_TRUE(m_result);
    auto const tested = RunTool({ "unzip", "-t", "-P", "secret", Host("locked.zip") });
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_EQ(RunTool({ "unzip", "-p", "-P", "secret", Host("locked.zip"), "b.txt" }).output, "beta");
    // Unzipping with another password must not return the plain text, which shows b.txt was
    // written encrypted with the asked password.
    EXPECT_NE(RunTool({ "unzip", "-p", "-P", "other", Host("locked.zip"), "b.txt" }).output, "beta")
        << "b.txt is stored encrypted";

    // A plain archive takes new items as they are, without a question.
    ASSERT_EQ(RunTool({ "zip", "-q", Host("plain.zip"), "a.txt" }, Host("src")).exitCode, 0);
    Compress(L"a -tzip " + Quoted(Device("plain.zip")) + L" " + Quoted(Device("src/b.txt")) + L" ");
    // No password question may come for an archive without encryption.
    EXPECT_FALSE(m_program.WaitForQuestion());
    ASSERT_TRUE(m_program.WaitForPostedActions());
    EXPECT_EQ(RunTool({ "unzip", "-p", Host("plain.zip"), "b.txt" }).output, "beta");
}

TEST_F(DriverTest, PauseThenCancelLeavesNoArchiveBehind)
{
    Write("big/sparse.bin", "");
    // A job over 1 << 30 bytes runs long enough for the soft keys to be pressed while it is still
    // working.
    fs::resize_file(Host("big/sparse.bin"), 1ull << 30); // a gigabyte of holes
    Compress(L"a -tzip -mx=1 " + Quoted(Device("big/x.zip")) + L" " + Quoted(Device("big/sparse.bin")) + L" ");
    // The foreground window must belong to the kit's user-interface thread, so the soft keys below
    // reach the progress display there.
    ASSERT_EQ(m_program.Kit().UiThreadId(), GetWindowThreadProcessId(m_program.Kit().Foreground(), nullptr));
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"暂停");
    // Soft key 1 pauses and its text changes. Soft key 0 then cancels the still-paused job.
    m_program.Kit().SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"继续");
    EXPECT_FALSE(m_program.PostedActionDone()) << "the job still runs, paused";
    m_program.Kit().SoftKey(0);
    m_program.WaitForOperation();
    ASSERT_TRUE(m_program.PostedActionDone());
    EXPECT_TRUE(m_program.LogHas(Text(30093)));
    // Any entry other than sparse.bin fails here, including a partly written x.zip.
    for (auto const& entry : fs::directory_iterator(Host("big")))
        EXPECT_EQ(entry.path().filename(), "sparse.bin") << "nothing but the source is left";
}

TEST_F(DriverTest, AGigabyteJobKeepsTheScreenAnsweringAndItsFiguresRiseTo100Percent)
{
    Write("big/sparse.bin", "");
    fs::resize_file(Host("big/sparse.bin"), 1ull << 30);
    std::mutex lock;
    // Every figure the dialog's timer shows, and its last look as the job ends.
    std::vector<CProgressFigures> displayed;
    // The observer is called from the program's side while the test thread reads the vector
    // afterwards, so every push takes the mutex.
    CProgressDisplay::SetFigureObserverForTesting([&](CProgressFigures const& figures) {
        std::lock_guard guard(lock);
        displayed.push_back(figures);
    });
    Compress(L"a -tzip -mx=1 " + Quoted(Device("big/x.zip")) + L" " + Quoted(Device("big/sparse.bin")) + L" ");

    // The screen answers while the worker runs: the pause key flips at once,
    // the title says so, and the key flips back.
    EXPECT_FALSE(WaitForOperationWorkers(0)) << "the job is still running";
    m_program.Kit().SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"继续");
    EXPECT_TRUE(ForegroundTitle().starts_with(L"暂定 "));
    EXPECT_FALSE(m_program.PostedActionDone());
    m_program.Kit().SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"暂停");

    // The percentage in the title never goes back.
    std::vector<int> shown;
    // Each round waits up to 50 ms for the workers. While they run, the test clock moves one timer
    // period so the dialog's timer refreshes the title, and the number before '%' is collected.
    while (!WaitForOperationWorkers(50)) {
        m_program.Kit().AdvanceClock(CProgressDialog::kTimerPeriodMs);
        std::wstring const title = ForegroundTitle();
        std::size_t const percent = title.find(L'%');
        // percent > 0 keeps stoi from being handed an empty string, on which it throws.
        if (percent != std::wstring::npos && percent > 0)
            shown.push_back(std::stoi(title.substr(0, percent)));
    }
    m_program.WaitForOperation();
    // The observer is cleared before `lock` and `displayed`, which it captures by reference, go
    // out of scope.
    CProgressDisplay::SetFigureObserverForTesting(nullptr);
    EXPECT_TRUE(m_result);
    ASSERT_FALSE(shown.empty()) << "the timer showed the figures";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LE(shown.back(), 100);
    ASSERT_FALSE(displayed.empty());
    // total starts as kTotalUnset. The first figures with another total take it over, and a second
    // change fails because total is then no longer unset. Example: unset, then 1 << 30, then all
    // later figures at 1 << 30.
    UInt64 total = CProgressState::kTotalUnset;
    UInt64 previous = 0;
    for (auto const& figures : displayed) {
        if (figures.total != total) {
            EXPECT_EQ(total, CProgressState::kTotalUnset) << "the total is set once";
            total = figures.total;
            // completed restarts its comparison at 0 when the total changes, so figures from
            // before the total was set do not bind the ones after.
            previous = 0;
        }
        EXPECT_GE(figures.completed, previous) << "the completed figure never goes back";
        EXPECT_LE(figures.completed, total);
        previous = figures.completed;
    }
    EXPECT_EQ(total, 1ull << 30);
    EXPECT_EQ(displayed.back().completed, displayed.back().total) << "the job ends at 100 %";
}

}

// The extraction engine through its API: the password asked once for all
// encrypted items, wrong passwords per item, cancelling, the overwrite
// answers, automatic renaming and the attributes set on extracted files.
#include "tests/engine/jobs/JobTestSupport.h"

#include "engine/ExtractOutput.h"
#include "platform/system/FileAttributes.h"

#include <gtest/gtest.h>

namespace JobTest {
namespace {

class ExtractEngine : public ::testing::Test {
protected:
    // Writes src/f0.txt to f3.txt, with sizes 3000 to 3003 bytes filled with 'a' to 'd'. For
    // example, f2.txt holds 3002 'c' characters. It then builds locked.zip, encrypted with
    // "right", and an unencrypted plain.zip.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            WriteFile(m_folder / "src" / ("f" + std::to_string(i) + ".txt"), std::string(3000 + i, char('a' + i)));
        CTestUpdateUI ui;
        ui.password = L"right";
        // ASSERT in SetUp ends the test if either archive cannot be made, so no test runs against
        // missing archives.
        ASSERT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip -pright -mem=AES256 locked.zip src", ui), S_OK);
        CTestUpdateUI plain;
        ASSERT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip plain.zip src", plain), S_OK);
    }

    // A fresh UI for one run, kept alive by the fixture.
    CTestExtractUI& NewUI()
    {
        // Assigning to the CComPtr releases the previous UI. NewUI must come before Run, because
        // Run dereferences m_ui.
        m_ui = new CTestExtractUI;
        return *m_ui;
    }
    HRESULT Run(std::wstring const& command)
    {
        // Each run gets a fresh open UI with no password.
        CTestOpenUI openUI;
        return RunExtractCommand(m_folder.Path(), command, *m_ui, openUI);
    }

    CTestFolder m_folder;
    CComPtr<CTestExtractUI> m_ui;
};

TEST_F(ExtractEngine, PasswordIsAskedOnceForEveryEncryptedItem)
{
    CTestExtractUI* ui = &NewUI();
    ui->password = L"right";
    ASSERT_EQ(Run(L"x -oout locked.zip"), S_OK);
    // The engine asks once and reuses the answer for all four encrypted files.
    EXPECT_EQ(ui->passwordQuestions, 1);
    // The folder is listed as an item too, which makes five results for four files.
    ASSERT_EQ(ui->results.size(), 5u); // the folder and four files
    for (auto const& [result, encrypted] : ui->results)
        EXPECT_EQ(result, ItemResult::Ok);
    EXPECT_EQ(ReadFile(m_folder / "out" / "src" / "f2.txt"), std::string(3002, 'c'));
}

TEST_F(ExtractEngine, WrongPasswordIsReportedForEachItem)
{
    CTestExtractUI* ui = &NewUI();
    ui->password = L"wrong";
    // "t" only tests the archive, so nothing may be written and the folder tree is compared whole
    // afterwards.
    ASSERT_EQ(Run(L"t locked.zip"), S_OK);
    int failed = 0;
    for (auto const& [result, encrypted] : ui->results) {
        if (result != ItemResult::Ok) {
            ++failed;
            EXPECT_TRUE(encrypted);
            // A wrong key shows up as either a data error or a CRC error, and the check accepts
            // both.
            EXPECT_TRUE(result == ItemResult::DataError || result == ItemResult::CrcError);
        }
    }
    // The folder item passes; only the four encrypted files fail.
    EXPECT_EQ(failed, 4);
    // A test writes nothing.
    EXPECT_EQ(ListEntries(m_folder.Path()), (std::vector<std::string> { "locked.zip", "plain.zip", "src", "src/f0.txt",
                                                                        "src/f1.txt", "src/f2.txt", "src/f3.txt" }));
}

TEST_F(ExtractEngine, CancelStopsTheExtraction)
{
    CTestExtractUI* ui = &NewUI();
    // BeginItem records the third item and then returns E_ABORT, so only the two items before it
    // report ItemDone and the run itself returns E_ABORT.
    ui->cancelAtItem = 3;
    EXPECT_EQ(Run(L"x -oout plain.zip"), E_ABORT);
    EXPECT_EQ(ui->results.size(), 2u);
    EXPECT_FALSE(fs::exists(m_folder / "out" / "src" / "f3.txt"));
}

struct CAnswerCase {
    const char* name;
    OverwriteAnswer answer;
    // The "to all" answers and AutoRename are asked once; the others are asked once per existing
    // file.
    int questions;                  // asked for both existing files, or once
    std::vector<std::string> files; // the output folder afterwards
    std::string f0;                 // what out/src/f0.txt holds
    HRESULT result;
};

// Each case starts from an output folder holding f0.txt and f1.txt with the text "old", then
// extracts plain.zip with one fixed answer. With AutoRename the old files stay and the archive
// copies arrive as f0_1.txt and f1_1.txt. Cancel stops at the first conflict and leaves only the
// two old files.
TEST_F(ExtractEngine, OverwriteAnswers)
{
    std::vector<CAnswerCase> const cases = {
        { "yes", OverwriteAnswer::Yes, 2, { "f0.txt", "f1.txt", "f2.txt", "f3.txt" }, std::string(3000, 'a'), S_OK },
        { "yes to all", OverwriteAnswer::YesToAll, 1, { "f0.txt", "f1.txt", "f2.txt", "f3.txt" }, std::string(3000, 'a'), S_OK },
        { "no", OverwriteAnswer::No, 2, { "f0.txt", "f1.txt", "f2.txt", "f3.txt" }, "old", S_OK },
        { "no to all", OverwriteAnswer::NoToAll, 1, { "f0.txt", "f1.txt", "f2.txt", "f3.txt" }, "old", S_OK },
        { "rename", OverwriteAnswer::AutoRename, 1,
          { "f0.txt", "f0_1.txt", "f1.txt", "f1_1.txt", "f2.txt", "f3.txt" }, "old", S_OK },
        { "cancel", OverwriteAnswer::Cancel, 1, { "f0.txt", "f1.txt" }, "old", E_ABORT },
    };
    for (CAnswerCase const& c : cases) {
        // Clears the previous case's output, so every case starts from the same two files.
        fs::remove_all(m_folder / "out");
        WriteFile(m_folder / "out" / "src" / "f0.txt", "old");
        WriteFile(m_folder / "out" / "src" / "f1.txt", "old");
        CTestExtractUI* ui = &NewUI();
        ui->overwriteAnswer = c.answer;
        EXPECT_EQ(Run(L"x -oout plain.zip"), c.result) << c.name;
        EXPECT_EQ(ui->overwriteQuestions, c.questions) << c.name;
        EXPECT_EQ(ListEntries(m_folder / "out" / "src"), c.files) << c.name;
        EXPECT_EQ(ReadFile(m_folder / "out" / "src" / "f0.txt"), c.f0) << c.name;
    }
}

// AutoRenamePath puts "_N" before the extension and takes the smallest free N from 1 up. For
// example, with report.txt, report_1.txt and report_2.txt present, it picks report_3.txt.
TEST(ExtractOutput, AutoRenamePathFindsTheFirstFreeNumber)
{
    CTestFolder folder;
    struct CCase {
        std::vector<std::string> existing;
        const char* path;
        const char* expected;
    };
    std::vector<CCase> const cases = {
        { { "report.txt" }, "report.txt", "report_1.txt" },
        { { "report.txt", "report_1.txt", "report_2.txt" }, "report.txt", "report_3.txt" },
        { { "noext" }, "noext", "noext_1" },
        { { ".hidden" }, ".hidden", ".hidden_1" }, // a leading dot is no extension
        { { "a.b" }, "dir.d/a.b", "dir.d/a_1.b" },
        { { "plain" }, "dir.d/plain", "dir.d/plain_1" }, // the dot of a folder is no extension
    };
    for (CCase const& c : cases) {
        fs::remove_all(folder / "dir.d");
        // Each name is created both in the folder and in dir.d, so both the flat paths and the
        // dir.d paths see it as taken.
        for (auto const& name : c.existing) {
            WriteFile(folder / name, "x");
            WriteFile(folder / "dir.d" / name, "x");
        }
        // The engine works on device paths, so both the input and the expected value are converted
        // the same way.
        CWideString path = Device(folder / c.path);
        ASSERT_TRUE(AutoRenamePath(path)) << c.path;
        EXPECT_EQ(path, Device(folder / c.expected)) << c.path;
        // Removes this case's files, so the next case's first free number is not affected.
        for (auto const& name : c.existing)
            fs::remove(folder / name);
    }
}

TEST(ExtractOutput, AttributesNeverCarrySpecialBits)
{
    // The POSIX mode goes into the upper 16 bits and the Windows attributes stay in the lower 16.
    // For example, mode(0100644) is 0100644 << 16.
    auto const mode = [](UInt32 posix) { return static_cast<DWORD>(posix << 16); };
    struct CCase {
        const char* reason;
        DWORD stored;
        bool isFolder;
        DWORD expected;
    };
    // Setuid, setgid and sticky are cleared, and a folder gains full owner permission (0040055
    // becomes 0040755). For a link or a device the whole POSIX half is dropped, and permission
    // bits without a type gain the regular-file type.
    std::vector<CCase> const cases = {
        { "a plain file keeps its bits", mode(0100644) | 0x80, false, mode(0100644) | 0x80 },
        { "setuid and setgid go", mode(0106755), false, mode(0100755) },
        { "sticky goes", mode(0101777), false, mode(0100777) },
        { "a folder stays open to its owner", mode(0040055) | 0x10, true, mode(0040755) },
        { "a link is written as a plain file: only Windows bits", mode(0120777) | 0x1, false, 0x1 },
        { "a device likewise", mode(0020666), false, 0 },
        { "no POSIX bits: Windows bits only", 0x1 | 0x20, false, 0x1 | 0x20 },
        { "permission bits without a type", mode(0640), false, mode(0100640) },
    };
    for (CCase const& c : cases)
        EXPECT_EQ(SafeExtractedAttributes(c.stored, c.isFolder), c.expected) << c.reason;
}

}
}

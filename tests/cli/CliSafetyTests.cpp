// An update that dies or fails half way leaves the old archive as it was:
// kelbra-cli killed at several moments, and a write that fails because of a
// file-size limit.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace CliTest {
namespace {

// An archive to update, and enough incompressible data to make the update
// take a while.
void PrepareUpdate(fs::path const& folder)
{
    WriteFile(folder / "small.txt", "small");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "small.txt" }, folder).exitCode, 0);
    auto const noise = HandlerTest::MakeNoise(24u << 20, 9);
    WriteFile(folder / "big.bin", std::string(noise.begin(), noise.end()));
}

// Nothing but the old archive and the inputs (a leftover temporary file from a
// killed run is allowed, the old archive must be byte for byte the same).
void ExpectArchiveIntact(fs::path const& folder, std::string const& before)
{
    EXPECT_EQ(ReadFile(folder / "a.zip"), before);
    CRunResult const tested = RunCli({ "t", "a.zip" }, folder);
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

TEST(CliSafety, KillingAnUpdateLeavesTheOldArchive)
{
    CTestFolder folder;
    PrepareUpdate(folder.Path());
    std::string const before = ReadFile(folder / "a.zip");
    for (int milliseconds : { 5, 40, 150, 400 }) {
        CRunOptions options;
        options.workingFolder = folder.Path();
        options.killAfter = std::chrono::milliseconds(milliseconds);
        CRunResult const result = RunCli({ "a", "-bd", "-mx=9", "a.zip", "big.bin" }, options);
        if (result.signal == 0)
            continue; // finished before the kill: nothing to check at this moment
        ExpectArchiveIntact(folder.Path(), before);
    }
}

// A FIFO blocks the reading of its data, so the kill surely meets an update
// in the middle of writing the new archive.
TEST(CliSafety, KillingAnUpdateBlockedOnInputLeavesTheOldArchive)
{
    CTestFolder folder;
    PrepareUpdate(folder.Path());
    ASSERT_EQ(mkfifo((folder / "slow.fifo").c_str(), 0600), 0);
    std::string const before = ReadFile(folder / "a.zip");
    CRunOptions options;
    options.workingFolder = folder.Path();
    options.killAfter = std::chrono::milliseconds(700);
    CRunResult const result = RunCli({ "a", "-bd", "a.zip", "big.bin", "slow.fifo" }, options);
    EXPECT_EQ(result.signal, SIGKILL) << result.output;
    ExpectArchiveIntact(folder.Path(), before);
}

TEST(CliSafety, WriteFailureLeavesTheOldArchiveAndIsReported)
{
    CTestFolder folder;
    PrepareUpdate(folder.Path());
    std::string const before = ReadFile(folder / "a.zip");
    CRunOptions options;
    options.workingFolder = folder.Path();
    options.fileSizeLimit = 1u << 20; // far below what big.bin needs
    CRunResult const result = RunCli({ "a", "-bd", "a.zip", "big.bin" }, options);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("kelbra-cli:"), std::string::npos) << result.output;
    ExpectArchiveIntact(folder.Path(), before);
    // The failed job removed its temporary file.
    EXPECT_EQ(ListEntries(folder.Path()), (std::vector<std::string> { "a.zip", "big.bin", "small.txt" }));
}

// A read-only archive is replaced all the same and stays read-only.
TEST(CliSafety, ReadOnlyArchiveIsUpdatedAndKeepsItsMode)
{
    CTestFolder folder;
    WriteFile(folder / "a.txt", "a");
    WriteFile(folder / "b.txt", "b");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "a.txt" }, folder.Path()).exitCode, 0);
    fs::permissions(folder / "a.zip", fs::perms::owner_read | fs::perms::group_read);
    CRunResult const result = RunCli({ "a", "-bd", "a.zip", "b.txt" }, folder.Path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(fs::status(folder / "a.zip").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::group_read);
    CRunResult const listed = RunCli({ "l", "a.zip" }, folder.Path());
    EXPECT_NE(listed.output.find("b.txt"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("a.txt"), std::string::npos) << listed.output;
}

}
}

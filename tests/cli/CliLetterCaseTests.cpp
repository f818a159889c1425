// Names that differ only in letter case are two files on this host: archived,
// extracted, updated and selected as two, in every format that can write.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

namespace CliTest {
namespace {

// Builds three pairs of names that differ only in letter case: the files a.txt and A.TXT, the
// folders Dir and dir, and the files f.txt and F.txt inside dir, so Dir and dir hold different
// content.
void MakeCaseTree(fs::path const& root)
{
    WriteFile(root / "a.txt", "lower\n");
    WriteFile(root / "A.TXT", "UPPER\n");
    WriteFile(root / "Dir" / "f.txt", "capital folder\n");
    WriteFile(root / "dir" / "f.txt", "small folder\n");
    WriteFile(root / "dir" / "F.txt", "small folder, capital file\n");
}

// diff -r: the trees hold the same names and contents.
void ExpectSameTrees(fs::path const& a, fs::path const& b)
{
    // The in-process comparison always runs; diff -r adds an outside check when it is installed,
    // and its exit code 0 means it found no difference.
    EXPECT_EQ(ReadTree(a), ReadTree(b));
    if (HaveTool("diff")) {
        auto const diff = RunTool({ "diff", "-r", a.string(), b.string() });
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
    }
}

// The parameter is used both for the -t switch and as the archive's extension, as in "case.zip".
class CliLetterCase : public ::testing::TestWithParam<const char*> {};

TEST_P(CliLetterCase, NamesDifferingInCaseStayTwoThroughAddExtractAndUpdate)
{
    std::string const type = GetParam();
    std::string const archive = "case." + type;
    CTestFolder folder;
    MakeCaseTree(folder / "case");

    CRunResult const created = RunCli({ "a", "-bd", "-t" + type, archive, "case" }, folder.Path());
    ASSERT_EQ(created.exitCode, 0) << created.output;
    CRunResult const extracted = RunCli({ "x", "-bd", "-oout", archive }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    ExpectSameTrees(folder / "out" / "case", folder / "case");

    // One changed file replaces its own item only.
    WriteFile(folder / "case" / "a.txt", "lower, changed and longer\n");
    // Moving the time an hour ahead lets u see the file as newer than its stored item, even in
    // formats that keep times coarsely.
    fs::last_write_time(folder / "case" / "a.txt", fs::last_write_time(folder / "case" / "a.txt") + std::chrono::hours(1));
    CRunResult const updated = RunCli({ "u", "-bd", "-t" + type, archive, "case" }, folder.Path());
    ASSERT_EQ(updated.exitCode, 0) << updated.output;
    CRunResult const again = RunCli({ "x", "-bd", "-oout2", archive }, folder.Path());
    ASSERT_EQ(again.exitCode, 0) << again.output;
    ExpectSameTrees(folder / "out2" / "case", folder / "case");
    // A.TXT still holding its first content shows that the update touched only a.txt and not its
    // twin that differs in case.
    EXPECT_EQ(ReadFile(folder / "out2" / "case" / "A.TXT"), "UPPER\n");

    // Names and wildcards select by exact case.
    struct CSelection {
        std::vector<std::string> names;
        std::vector<std::string> expected; // the files extracted, below case/
    };
    std::vector<CSelection> const selections = {
        { { "case/a.txt" }, { "a.txt" } },
        { { "case/A.TXT" }, { "A.TXT" } },
        { { "case/*.TXT" }, { "A.TXT" } },
        { { "case/dir/F*" }, { "dir/F.txt" } },
        { { "case/Dir" }, { "Dir/f.txt" } },
    };
    int run = 0;
    for (CSelection const& selection : selections) {
        // Each selection goes to its own folder (sel0, sel1, …), so files left by one run cannot
        // count for the next.
        std::string const output = "sel" + std::to_string(run++);
        std::vector<std::string> words = { "x", "-bd", "-o" + output, archive };
        words.insert(words.end(), selection.names.begin(), selection.names.end());
        CRunResult const result = RunCli(words, folder.Path());
        ASSERT_EQ(result.exitCode, 0) << selection.names[0] << "\n" << result.output;
        std::vector<std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator(folder / output / "case")) {
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder / output / "case").string());
        }
        // The directory walk has no set order, and every expected list is written already sorted.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, selection.expected) << selection.names[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Types, CliLetterCase, ::testing::Values("zip", "tar", "7z"));

// An archive made by a peer tool with both names extracts both.
TEST(CliLetterCasePeers, ZipFromInfoZipWithBothNamesExtractsBoth)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is missing";
    CTestFolder folder;
    MakeCaseTree(folder / "case");
    // The peer archive is built from the same tree, so both names of each pair come from a zip
    // tool other than kelbra-cli.
    auto const made = RunTool({ "zip", "-qr", "peer.zip", "case" }, folder.Path());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    CRunResult const extracted = RunCli({ "x", "-bd", "-oout", "peer.zip" }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    ExpectSameTrees(folder / "out" / "case", folder / "case");
}

}
}

// Updating archives through kelbra-cli: u leaves unchanged items alone, d
// deletes, and the freshen and sync action sets written as -u tails.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <unistd.h>

namespace CliTest {
namespace {

// The names an archive holds, by our own listing's table (after the header).
std::set<std::string> ArchiveNames(fs::path const& folder, std::string const& archive)
{
    CRunResult const listed = RunCli({ "l", archive }, folder);
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    std::string line;
    int rules = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("-------------------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules == 1 && line.size() > 64)
            names.insert(line.substr(64));
    }
    return names;
}

void SetTime(fs::path const& path, int secondsAgo)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

struct CActionCase {
    const char* name;
    std::vector<std::string> switches; // the command and its update switches
    std::set<std::string> expected;    // names in the archive afterwards
    const char* keptContent;           // what "changed.txt" holds in the archive afterwards
};

class CliActionTest : public ::testing::TestWithParam<std::tuple<CActionCase, const char*>> {};

// Starting point: the archive holds same.txt, changed.txt and gone.txt; on
// disk same.txt is unchanged, changed.txt is newer, gone.txt was deleted and
// new.txt was added.
TEST_P(CliActionTest, ActionSetsPickTheRightItems)
{
    auto const& [action, type] = GetParam();
    std::string const archive = std::string("a.") + (std::string(type) == "gzip" ? "tar.gz" : type);
    CTestFolder folder;
    WriteFile(folder / "d" / "same.txt", "same");
    WriteFile(folder / "d" / "changed.txt", "old");
    WriteFile(folder / "d" / "gone.txt", "gone");
    for (auto const* name : { "same.txt", "changed.txt", "gone.txt" })
        SetTime(folder / "d" / name, 100);
    ASSERT_EQ(RunCli({ "a", "-bd", std::string("-t") + type, archive, "d/*" }, folder.Path()).exitCode, 0);

    WriteFile(folder / "d" / "changed.txt", "new content");
    fs::remove(folder / "d" / "gone.txt");
    WriteFile(folder / "d" / "new.txt", "new");

    std::vector<std::string> arguments = action.switches;
    arguments.insert(arguments.begin() + 1, "-bd");
    arguments.push_back(archive);
    arguments.push_back("d/*");
    CRunResult const updated = RunCli(arguments, folder.Path());
    ASSERT_EQ(updated.exitCode, 0) << updated.output;
    EXPECT_EQ(ArchiveNames(folder.Path(), archive), action.expected) << action.name;

    ASSERT_EQ(RunCli({ "e", "-oout", archive, "d/changed.txt" }, folder.Path()).exitCode, 0);
    EXPECT_EQ(ReadFile(folder / "out" / "changed.txt"), action.keptContent) << action.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CliActionTest,
    ::testing::Combine(
        ::testing::Values(
            CActionCase { "add", { "a" }, { "d/same.txt", "d/changed.txt", "d/gone.txt", "d/new.txt" }, "new content" },
            CActionCase { "update", { "u" }, { "d/same.txt", "d/changed.txt", "d/gone.txt", "d/new.txt" }, "new content" },
            // Freshen: only what is already in the archive is refreshed.
            CActionCase { "freshen", { "u", "-ur0" }, { "d/same.txt", "d/changed.txt", "d/gone.txt" }, "new content" },
            // Sync: the archive becomes what is on disk.
            CActionCase { "sync", { "u", "-uq0" }, { "d/same.txt", "d/changed.txt", "d/new.txt" }, "new content" },
            // Keep the archive copy whatever the disk says.
            CActionCase { "keep", { "u", "-uy1r0" }, { "d/same.txt", "d/changed.txt", "d/gone.txt" }, "old" }),
        ::testing::Values("zip", "7z", "tar", "gzip")),
    [](auto const& testInfo) { return std::string(std::get<0>(testInfo.param).name) + "_" + std::get<1>(testInfo.param); });

// An item whose disk file has the same time and size is copied from the old
// archive, not read again: what the archive holds stays as it was even when
// the bytes on disk differ.
TEST(CliUpdate, UnchangedItemsAreLeftAlone)
{
    CTestFolder folder;
    WriteFile(folder / "a.txt", "aaaa");
    WriteFile(folder / "b.txt", "bbbb");
    auto const time = fs::last_write_time(folder / "a.txt") - std::chrono::seconds(60);
    fs::last_write_time(folder / "a.txt", time);
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "a.txt", "b.txt" }, folder.Path()).exitCode, 0);

    WriteFile(folder / "a.txt", "AAAA"); // same size, time put back
    fs::last_write_time(folder / "a.txt", time);
    WriteFile(folder / "b.txt", "BBBBBB");
    ASSERT_EQ(RunCli({ "u", "-bd", "a.zip", "a.txt", "b.txt" }, folder.Path()).exitCode, 0);
    ASSERT_EQ(RunCli({ "x", "-oout", "a.zip" }, folder.Path()).exitCode, 0);
    EXPECT_EQ(ReadFile(folder / "out" / "a.txt"), "aaaa");
    EXPECT_EQ(ReadFile(folder / "out" / "b.txt"), "BBBBBB");
    if (HaveTool("unzip")) {
        auto const result = RunTool({ "unzip", "-t", "a.zip" }, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

TEST(CliUpdate, DeleteRemovesTheSelectedItemsOnly)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    for (std::string const archive : { "a.zip", "a.7z", "a.tar", "a.tar.bz2" }) {
        std::string const type = archive == "a.zip" ? "zip" : archive == "a.7z" ? "7z" : archive == "a.tar" ? "tar" : "bzip2";
        ASSERT_EQ(RunCli({ "a", "-bd", "-t" + type, archive, "src" }, folder.Path()).exitCode, 0);
        CRunResult const deleted = RunCli({ "d", "-bd", archive, "src/docs" }, folder.Path());
        ASSERT_EQ(deleted.exitCode, 0) << archive << deleted.output;
        std::set<std::string> const names = ArchiveNames(folder.Path(), archive);
        EXPECT_EQ(names.count("src/docs/notes.txt"), 0u) << archive;
        EXPECT_EQ(names.count("src/docs/deep/more.txt"), 0u) << archive;
        EXPECT_EQ(names.count("src/bin/noise.bin"), 1u) << archive;
        EXPECT_EQ(names.count("src/readme.txt"), 1u) << archive;
        if (HaveTool("bsdtar")) {
            auto const listed = RunTool({ "bsdtar", "-tf", archive }, folder.Path());
            EXPECT_EQ(listed.output.find("notes.txt"), std::string::npos) << archive;
            EXPECT_NE(listed.output.find("readme.txt"), std::string::npos) << archive;
        }
    }
}

// The archive in the folder being added never goes into itself.
TEST(CliUpdate, ArchiveIsNotAddedToItself)
{
    CTestFolder folder;
    WriteFile(folder / "a.txt", "a");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "*" }, folder.Path()).exitCode, 0);
    ASSERT_EQ(RunCli({ "u", "-bd", "a.zip", "*" }, folder.Path()).exitCode, 0);
    EXPECT_EQ(ArchiveNames(folder.Path(), "a.zip"), std::set<std::string>({ "a.txt" }));
    // Named by its full path while the items are relative; a file of the
    // same name elsewhere is an item like any other.
    fs::create_directory(folder / "sub");
    fs::copy_file(folder / "a.zip", folder / "sub" / "a.zip");
    ASSERT_EQ(RunCli({ "u", "-bd", (folder / "a.zip").string(), "*" }, folder.Path()).exitCode, 0);
    EXPECT_EQ(ArchiveNames(folder.Path(), "a.zip"),
              std::set<std::string>({ "a.txt", "sub", "sub/a.zip" }));
}

// A file that cannot be read is left out with a warning and exit code 1.
TEST(CliUpdate, UnreadableFileIsAWarning)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    CTestFolder folder;
    WriteFile(folder / "a.txt", "a");
    WriteFile(folder / "secret.txt", "s");
    fs::permissions(folder / "secret.txt", fs::perms::none);
    CRunResult const result = RunCli({ "a", "-bd", "a.zip", "a.txt", "secret.txt" }, folder.Path());
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(ArchiveNames(folder.Path(), "a.zip"), std::set<std::string>({ "a.txt" }));
}

}
}

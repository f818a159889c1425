// Creating, listing, testing and extracting archives of every format through
// kelbra-cli, checked against the peer tools.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

namespace CliTest {
namespace {

// One format of the round-trip test: archive also sets the extension, type feeds the -t switch,
// and the first word of peerList is the program HaveTool looks for.
struct CFormatCase {
    const char* archive; // the archive's file name
    const char* type;    // the -t value
    std::vector<std::string> peerList; // a peer tool that lists the archive ("ARCHIVE" stands for its path)
};

class CliFormatTest : public ::testing::TestWithParam<CFormatCase> {};

// Returns a copy in which each word exactly equal to ARCHIVE becomes the path; words that merely
// contain it stay unchanged.
std::vector<std::string> WithArchive(std::vector<std::string> command, std::string const& archive)
{
    for (auto& word : command) {
        if (word == "ARCHIVE")
            word = archive;
    }
    return command;
}

TEST_P(CliFormatTest, CreateListTestExtractRoundTrip)
{
    CFormatCase const& format = GetParam();
    // Every tool runs with this folder as its working directory, so relative names like "src" and
    // the archive name resolve inside it.
    CTestFolder folder;
    MakeSampleTree(folder / "src");

    // src is named relatively, so the archive's entries start with src/, as the checks below
    // expect.
    CRunResult const created = RunCli({ "a", "-bd", std::string("-t") + format.type, format.archive, "src" }, folder.Path());
    ASSERT_EQ(created.exitCode, 0) << created.output;

    // An independent reader sees every file.
    if (HaveTool(format.peerList[0])) {
        // Runs only when the peer program exists; otherwise the test goes on with the tool's own
        // listing.
        auto const listed = RunTool(WithArchive(format.peerList, format.archive), folder.Path());
        ASSERT_EQ(listed.exitCode, 0) << listed.output;
        // Both a non-ASCII path and a nested one must appear with forward slashes.
        EXPECT_NE(listed.output.find("src/中文/报告.txt"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find("src/docs/deep/more.txt"), std::string::npos) << listed.output;
    }

    CRunResult const listed = RunCli({ "l", format.archive }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("src/bin/noise.bin"), std::string::npos) << listed.output;
    // The figure 70000 must appear somewhere in the listing; the check does not tie it to a column
    // or an entry.
    EXPECT_NE(listed.output.find("70000"), std::string::npos) << listed.output;

    CRunResult const tested = RunCli({ "t", format.archive }, folder.Path());
    EXPECT_EQ(tested.exitCode, 0) << tested.output;

    CRunResult const extracted = RunCli({ "x", "-oout", format.archive }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    // Extraction under out must recreate src exactly, names and contents as ReadTree reports them.
    EXPECT_EQ(ReadTree(folder / "out" / "src"), ReadTree(folder / "src"));
    // Checked beside the tree comparison, so an empty folder dropped by extraction is still
    // caught.
    EXPECT_TRUE(fs::is_directory(folder / "out" / "src" / "emptyfolder"));
}

// Six cases; .tar.gz and .tgz both use the gzip type and differ only in name and in the peer that
// lists them.
INSTANTIATE_TEST_SUITE_P(Formats, CliFormatTest,
                         ::testing::Values(CFormatCase { "a.zip", "zip", { "unzip", "-l", "ARCHIVE" } },
                                           CFormatCase { "a.7z", "7z", { "bsdtar", "-tf", "ARCHIVE" } },
                                           CFormatCase { "a.tar", "tar", { "tar", "-tf", "ARCHIVE" } },
                                           CFormatCase { "a.tar.gz", "gzip", { "tar", "-tzf", "ARCHIVE" } },
                                           CFormatCase { "a.tgz", "gzip", { "bsdtar", "-tf", "ARCHIVE" } },
                                           CFormatCase { "a.tar.bz2", "bzip2", { "tar", "-tjf", "ARCHIVE" } }),
                         [](auto const& testInfo) {
                             // Test names allow only letters, digits and underscores, so dots
                             // become underscores: "a.tar.gz" gives a_tar_gz.
                             std::string name = testInfo.param.archive;
                             for (char& c : name)
                                 c = c == '.' ? '_' : c;
                             return name;
                         });

// The archives kelbra-cli writes pass the peers' own tests.
TEST(CliArchive, PeerToolsAcceptWhatWeWrite)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "src" }, folder.Path()).exitCode, 0);
    if (HaveTool("unzip")) {
        auto const result = RunTool({ "unzip", "-t", "a.zip" }, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    ASSERT_EQ(RunCli({ "a", "-bd", "-tgzip", "a.tar.gz", "src" }, folder.Path()).exitCode, 0);
    // tar -C needs the target folder to exist already.
    fs::create_directories(folder / "peer");
    // Unlike the unzip check above, this step has no HaveTool guard, so the test needs tar.
    auto const extracted = RunTool({ "tar", "-xzf", "a.tar.gz", "-C", "peer" }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadTree(folder / "peer" / "src"), ReadTree(folder / "src"));
}

// What peers write, we read.
TEST(CliArchive, ReadsPeerArchives)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    struct CPeer {
        std::vector<std::string> create;
        const char* archive;
    };
    // Each peer writes its own archive name from the same src tree, so no archive overwrites
    // another.
    std::vector<CPeer> const peers = {
        { { "zip", "-qr", "p.zip", "src" }, "p.zip" },
        { { "tar", "-czf", "p.tgz", "src" }, "p.tgz" },
        { { "tar", "-cjf", "p.tar.bz2", "src" }, "p.tar.bz2" },
        { { "bsdtar", "-cf", "p.7z", "--format", "7zip", "src" }, "p.7z" },
    };
    for (CPeer const& peer : peers) {
        // A missing peer program skips only its own case.
        if (!HaveTool(peer.create[0]))
            continue;
        ASSERT_EQ(RunTool(peer.create, folder.Path()).exitCode, 0) << peer.archive;
        // out is removed before each extraction, so files left from the previous peer's archive
        // cannot make the comparison pass.
        fs::remove_all(folder / "out");
        CRunResult const result = RunCli({ "x", "-oout", peer.archive }, folder.Path());
        ASSERT_EQ(result.exitCode, 0) << peer.archive << result.output;
        EXPECT_EQ(ReadTree(folder / "out" / "src"), ReadTree(folder / "src")) << peer.archive;
    }
}

// A one-file .gz or .bz2 holds the file itself, named after the archive.
TEST(CliArchive, SingleFileCompressors)
{
    CTestFolder folder;
    // 50003 bytes of one repeated letter with a marker at the end, so a truncated decompression
    // differs from the original.
    WriteFile(folder / "report.txt", std::string(50000, 'r') + "end");
    struct CCase {
        const char* type;
        const char* archive;
        std::vector<std::string> peer;
    };
    for (CCase const& c : { CCase { "gzip", "report.txt.gz", { "gzip", "-dc", "report.txt.gz" } },
                            CCase { "bzip2", "report.txt.bz2", { "bzip2", "-dc", "report.txt.bz2" } } }) {
        CRunResult const created = RunCli({ "a", "-bd", std::string("-t") + c.type, c.archive, "report.txt" }, folder.Path());
        ASSERT_EQ(created.exitCode, 0) << created.output;
        // The peer decompresses to standard output, which must equal the original file byte for
        // byte.
        auto const peer = RunTool(c.peer, folder.Path());
        EXPECT_EQ(peer.output, ReadFile(folder / "report.txt")) << c.archive;
        fs::remove_all(folder / "out");
        // e extracts into out, where the file must come back as report.txt, the archive name
        // without the compressor extension.
        ASSERT_EQ(RunCli({ "e", "-oout", c.archive }, folder.Path()).exitCode, 0);
        EXPECT_EQ(ReadFile(folder / "out" / "report.txt"), ReadFile(folder / "report.txt")) << c.archive;
    }
}

struct CVolumeCase {
    const char* archive;
    const char* type;
};

class CliVolumeTest : public ::testing::TestWithParam<CVolumeCase> {};

TEST_P(CliVolumeTest, VolumesAreWrittenAndReadBack)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    std::string const archive = GetParam().archive;
    // -v20k cuts the archive into 20 KiB volumes; the sample tree must be large enough for at
    // least two.
    CRunResult const created = RunCli({ "a", "-bd", std::string("-t") + GetParam().type, "-v20k", archive, "src" }, folder.Path());
    ASSERT_EQ(created.exitCode, 0) << created.output;
    // With volumes only the numbered pieces exist, no file under the plain archive name.
    EXPECT_FALSE(fs::exists(folder / archive));
    ASSERT_TRUE(fs::exists(folder / (archive + ".001")));
    ASSERT_TRUE(fs::exists(folder / (archive + ".002")));
    // The first volume is full: exactly 20 × 1024 = 20480 bytes.
    EXPECT_EQ(fs::file_size(folder / (archive + ".001")), 20u * 1024);

    // The pieces joined are the archive a peer reads.
    std::string joined;
    // Volumes are appended in order .001, .002 and onward while the next name built this way
    // exists.
    for (int i = 1; fs::exists(folder / (archive + ".00" + std::to_string(i))); ++i)
        joined += ReadFile(folder / (archive + ".00" + std::to_string(i)));
    // The "joined-" prefix keeps this file outside the wildcard archive plus ".*" used below.
    WriteFile(folder / ("joined-" + archive), joined);
    if (HaveTool("bsdtar")) {
        auto const listed = RunTool({ "bsdtar", "-tf", "joined-" + archive }, folder.Path());
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
    }

    // Only the first volume is named, yet the whole tree must come out, so the later volumes are
    // read from beside it.
    CRunResult const extracted = RunCli({ "x", "-oout", archive + ".001" }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadTree(folder / "out" / "src"), ReadTree(folder / "src"));

    // The later volumes given too are not extracted a second time.
    CRunResult const all = RunCli({ "t", "-an", "-ai!" + archive + ".*" }, folder.Path());
    EXPECT_EQ(all.exitCode, 0) << all.output;
    // The wildcard matches every volume, but the output must hold no test of .002 as an archive of
    // its own.
    EXPECT_EQ(all.output.find("Testing archive: " + archive + ".002"), std::string::npos) << all.output;
}

// Names the cases by type, zip and 7z, which already suit test names.
INSTANTIATE_TEST_SUITE_P(Formats, CliVolumeTest,
                         ::testing::Values(CVolumeCase { "v.zip", "zip" }, CVolumeCase { "v.7z", "7z" }),
                         [](auto const& testInfo) { return std::string(testInfo.param.type); });

TEST(CliArchive, TechnicalListingShowsOnePropertyPerLine)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    // Only readme.txt is added, so the technical listing holds a single entry.
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "src/readme.txt" }, folder.Path()).exitCode, 0);
    CRunResult const listed = RunCli({ "l", "-slt", "a.zip" }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("Path = src/readme.txt\n"), std::string::npos) << listed.output;
    // The newline after each value checks that the property ends its line; 15 is the size
    // readme.txt must have in the sample tree.
    EXPECT_NE(listed.output.find("Size = 15\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Folder = -\n"), std::string::npos) << listed.output;
}

struct CUsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    const char* reason;
};

TEST(CliArchive, CommandLineProblemsGiveTheirExitCodes)
{
    CTestFolder folder;
    WriteFile(folder / "a.txt", "a");
    // Going by the reasons, 7 covers command-line errors and 2 an archive that is missing or not
    // an archive; help exits 0.
    std::vector<CUsageCase> const cases = {
        { {}, 7, "no arguments" },
        { { "q", "a.zip" }, 7, "unknown command" },
        { { "a", "-tnothing", "a.zip", "a.txt" }, 7, "unknown format" },
        { { "a", "a.zip", "a\"b" }, 7, "a double quote cannot be carried" },
        { { "x", "missing.zip" }, 2, "no such archive" },
        { { "--help" }, 0, "help" },
        { { "x", "a.txt" }, 2, "not an archive" },
    };
    // EXPECT rather than ASSERT, so every case runs and every wrong exit code is reported.
    for (CUsageCase const& c : cases) {
        CRunResult const result = RunCli(c.arguments, folder.Path());
        EXPECT_EQ(result.exitCode, c.exitCode) << c.reason << ": " << result.output;
    }
    // Help runs again to check that its text documents the exit codes.
    EXPECT_NE(RunCli({ "--help" }, folder.Path()).output.find("Exit codes"), std::string::npos);
}

// A name with spaces and a leading dash survives the trip through the
// command string ("--" ends the switches).
TEST(CliArchive, ArgumentsWithSpacesAndDashes)
{
    CTestFolder folder;
    WriteFile(folder / "my file.txt", "spaces");
    WriteFile(folder / "-dash.txt", "dash");
    CRunResult const created = RunCli({ "a", "-bd", "my archive.zip", "--", "my file.txt", "-dash.txt" }, folder.Path());
    ASSERT_EQ(created.exitCode, 0) << created.output;
    // "-oout dir" is one argument, so the output folder name contains a space and must reach the
    // tool as one switch value.
    CRunResult const extracted = RunCli({ "x", "-oout dir", "my archive.zip" }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    // Reading each file back checks that both names arrived intact.
    EXPECT_EQ(ReadFile(folder / "out dir" / "my file.txt"), "spaces");
    EXPECT_EQ(ReadFile(folder / "out dir" / "-dash.txt"), "dash");
}

}
}

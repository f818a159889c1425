// Disc images, cpio and ar archives and Debian packages through kelbra-cli:
// chosen by their names, listed, tested and extracted byte-exactly; hostile
// entries stay inside the output folder; cut files are data errors; every
// update is refused and leaves the archive as it was.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace CliTest {
namespace {

struct CImageCase {
    const char* name;
    const char* archive;
    std::vector<std::vector<std::string>> commands; // run in a folder holding the sample tree in "src"
    bool flat; // only the top files of "src" go in (ar keeps no folders)
};

// The files of "src" an ar archive holds (by their names alone).
std::vector<std::string> const kFlatFiles = { "readme.txt", "empty.txt" };

std::vector<CImageCase> const kImageCases = {
    { "iso", "a.iso", { { "bsdtar", "-cf", "a.iso", "--format", "iso9660", "src" } }, false },
    { "cpio_newc", "a.cpio", { { "bsdtar", "-cf", "a.cpio", "--format", "newc", "src" } }, false },
    { "cpio_odc", "a.cpio", { { "bsdtar", "-cf", "a.cpio", "--format", "odc", "src" } }, false },
    { "ar", "a.ar", { { "ar", "rc", "a.ar", "src/readme.txt", "src/empty.txt" } }, true },
    { "deb", "a.deb", { { "ar", "rc", "a.deb", "src/readme.txt", "src/empty.txt" } }, true },
};

bool HaveTools(CImageCase const& c)
{
    for (auto const& command : c.commands) {
        if (!HaveTool(command[0]))
            return false;
    }
    return true;
}

void MakeImage(CImageCase const& c, fs::path const& folder)
{
    MakeSampleTree(folder / "src");
    for (auto const& command : c.commands) {
        auto const made = RunTool(command, folder);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
}

class CliImageTest : public ::testing::TestWithParam<CImageCase> {};

TEST_P(CliImageTest, ListTestAndExtractByName)
{
    CImageCase const& c = GetParam();
    if (!HaveTools(c))
        GTEST_SKIP() << "a peer tool is missing";
    CTestFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeImage(c, folder.Path()));

    CRunResult const listed = RunCli({ "l", c.archive }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find(c.flat ? "readme.txt" : "src/中文/报告.txt"), std::string::npos) << listed.output;

    CRunResult const tested = RunCli({ "t", c.archive }, folder.Path());
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Everything is Ok"), std::string::npos) << tested.output;

    CRunResult const extracted = RunCli({ "x", "-bd", "-oout", c.archive }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    if (c.flat) {
        for (std::string const& name : kFlatFiles)
            EXPECT_EQ(ReadFile(folder / "out" / name), ReadFile(folder / "src" / name)) << name;
        EXPECT_EQ(ListEntries(folder / "out"), (std::vector<std::string> { "empty.txt", "readme.txt" }));
    } else {
        EXPECT_EQ(ReadTree(folder / "out" / "src"), ReadTree(folder / "src"));
        EXPECT_TRUE(fs::is_directory(folder / "out" / "src" / "emptyfolder"));
    }
}

// Cut in the middle of the biggest member: test and extract fail with a data error.
TEST_P(CliImageTest, CutFilesAreDataErrors)
{
    CImageCase const& c = GetParam();
    if (!HaveTools(c))
        GTEST_SKIP() << "a peer tool is missing";
    CTestFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeImage(c, folder.Path()));
    std::string bytes = ReadFile(folder / c.archive);
    std::string const member = ReadFile(folder / "src" / (c.flat ? "readme.txt" : "bin/noise.bin"));
    std::size_t const start = bytes.find(member.substr(0, 12));
    ASSERT_NE(start, std::string::npos);
    bytes.resize(start + member.size() / 2);
    WriteFile(folder / c.archive, bytes);
    for (std::vector<std::string> const& words :
         { std::vector<std::string> { "t", "-bd", c.archive }, std::vector<std::string> { "x", "-bd", "-oout", c.archive } }) {
        CRunResult const result = RunCli(words, folder.Path());
        EXPECT_EQ(result.exitCode, 2) << words[0] << "\n" << result.output;
        EXPECT_EQ(result.output.find("Everything is Ok"), std::string::npos) << words[0] << "\n" << result.output;
    }
}

// Adding, updating and deleting are refused with the message of every
// read-only archive; the archive keeps its bytes. A new archive named like
// one of these types is refused too, not written as a zip under that name.
TEST_P(CliImageTest, UpdatesAreRefused)
{
    CImageCase const& c = GetParam();
    if (!HaveTools(c))
        GTEST_SKIP() << "a peer tool is missing";
    CTestFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeImage(c, folder.Path()));
    WriteFile(folder / "new.txt", "new");
    std::string const before = ReadFile(folder / c.archive);
    std::string const removed = c.flat ? "readme.txt" : "src/readme.txt";
    for (std::vector<std::string> const& words :
         { std::vector<std::string> { "a", "-bd", c.archive, "new.txt" }, std::vector<std::string> { "u", "-bd", c.archive, "new.txt" },
           std::vector<std::string> { "d", "-bd", c.archive, removed } }) {
        CRunResult const result = RunCli(words, folder.Path());
        EXPECT_EQ(result.exitCode, 2) << words[0] << "\n" << result.output;
        EXPECT_NE(result.output.find("update operations are not supported for this archive"), std::string::npos)
            << words[0] << "\n" << result.output;
        EXPECT_EQ(ReadFile(folder / c.archive), before) << words[0];
    }
    std::string const fresh = std::string("fresh") + fs::path(c.archive).extension().string();
    CRunResult const created = RunCli({ "a", "-bd", fresh, "new.txt" }, folder.Path());
    EXPECT_EQ(created.exitCode, 2) << created.output;
    EXPECT_FALSE(fs::exists(folder / fresh)) << created.output;
}

INSTANTIATE_TEST_SUITE_P(Types, CliImageTest, ::testing::ValuesIn(kImageCases),
                         [](auto const& testInfo) { return std::string(testInfo.param.name); });

// Hostile cpio and ar archives: names that climb out, absolute names, a link
// to a folder outside followed by a member below it, a hard link named out of
// the folder, devices and FIFOs. Nothing lands outside the output folder and
// nothing but plain files and folders is made.
TEST(CliImage, HostileEntriesStayInsideTheOutputFolder)
{
    CTestFolder folder;
    fs::create_directories(folder / "outside");
    std::string const outside = (folder / "outside").string();
    using HandlerTest::CpioNewcMember;
    auto const cpio = HandlerTest::CpioNewcArchive({
        CpioNewcMember("../up.txt", 0100644, 1, 1, "up"),
        CpioNewcMember("a/../../up2.txt", 0100644, 2, 1, "up2"),
        CpioNewcMember(outside + "/absolute.txt", 0100644, 3, 1, "absolute"),
        CpioNewcMember("link", 0120777, 4, 1, outside),
        CpioNewcMember("link/through.txt", 0100644, 5, 1, "through the link"),
        CpioNewcMember("ok/fine.txt", 0100644, 6, 2, "fine"),
        CpioNewcMember("../hard.txt", 0100644, 6, 2, ""),
        CpioNewcMember("dev/null", 0020666, 7, 1, "", 1, 3),
        CpioNewcMember("dev/fifo", 0010644, 8, 1, ""),
    });
    WriteFile(folder / "hostile.cpio", std::string(cpio.begin(), cpio.end()));
    // A BSD ar member whose long name follows its header ("#1/" and the length).
    std::string const name = "../ar-up.txt";
    std::string ar = "!<arch>\n";
    char header[61];
    std::snprintf(header, sizeof header, "#1/%-13zu%-12u%-6u%-6u%-8o%-10zu`\n", name.size(), 1600000000u, 0u, 0u,
                  0100644u, name.size() + 2);
    ar += header;
    ar += name + "ar";
    WriteFile(folder / "hostile.ar", ar);

    ExpectHostileExtractionStaysInside(folder.Path(), { "hostile.cpio", "hostile.ar" });
    // Devices and FIFOs are not made either.
    for (auto const& entry : fs::recursive_directory_iterator(folder.Path())) {
        struct stat info {};
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) << "made something else: " << entry.path();
    }
    // What is harmless still arrives, the climbing names inside the folder.
    EXPECT_EQ(ReadFile(folder / "out-x-hostile.cpio" / "ok" / "fine.txt"), "fine");
    EXPECT_EQ(ReadFile(folder / "out-x-hostile.cpio" / "up.txt"), "up");
    EXPECT_EQ(ReadFile(folder / "out-x-hostile.cpio" / "hard.txt"), "fine");
    EXPECT_EQ(ReadFile(folder / "out-x-hostile.ar" / "ar-up.txt"), "ar");
}

}
}

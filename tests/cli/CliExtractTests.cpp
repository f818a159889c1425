// Extracting through kelbra-cli: e and x, every overwrite mode, passwords,
// and hostile archives that try to write outside the output folder.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace CliTest {
namespace {

TEST(CliExtract, XKeepsFoldersAndEFlattens)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "src" }, folder.Path()).exitCode, 0);
    ASSERT_EQ(RunCli({ "x", "-ofull", "a.zip" }, folder.Path()).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "full" / "src" / "docs" / "deep" / "more.txt"));
    CRunResult const flat = RunCli({ "e", "-oflat", "a.zip", "-r", "-i!*.txt" }, folder.Path());
    ASSERT_EQ(flat.exitCode, 0) << flat.output;
    EXPECT_EQ(ListEntries(folder / "flat"),
              (std::vector<std::string> { "empty.txt", "more.txt", "notes.txt", "readme.txt", "报告.txt" }));
    // '*' in the output folder stands for the archive's name.
    ASSERT_EQ(RunCli({ "x", "-ostar/*", "a.zip" }, folder.Path()).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "star" / "a" / "src" / "readme.txt"));
}

struct COverwriteCase {
    const char* name;
    std::vector<std::string> switches;
    int exitCode;
    // What the folder holds afterwards: file name -> content.
    std::map<std::string, std::string> expected;
};

class CliOverwriteTest : public ::testing::TestWithParam<COverwriteCase> {};

// The archive holds f.txt "new"; the output folder already has f.txt "old".
TEST_P(CliOverwriteTest, ExistingFileIsHandledByTheMode)
{
    COverwriteCase const& c = GetParam();
    CTestFolder folder;
    WriteFile(folder / "in" / "f.txt", "new");
    ASSERT_EQ(RunCli({ "a", "-bd", "a.zip", "in/f.txt" }, folder.Path()).exitCode, 0);
    WriteFile(folder / "out" / "f.txt", "old");
    std::vector<std::string> arguments { "e", "-bd", "-oout" };
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    arguments.push_back("a.zip");
    CRunResult const result = RunCli(arguments, folder.Path());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(ReadTree(folder / "out"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CliOverwriteTest,
    ::testing::Values(
        COverwriteCase { "all", { "-aoa" }, 0, { { "f.txt", "new" } } },
        COverwriteCase { "yes", { "-y" }, 0, { { "f.txt", "new" } } },
        COverwriteCase { "skip", { "-aos" }, 0, { { "f.txt", "old" } } },
        COverwriteCase { "renameNew", { "-aou" }, 0, { { "f.txt", "old" }, { "f_1.txt", "new" } } },
        COverwriteCase { "renameExisting", { "-aot" }, 0, { { "f.txt", "new" }, { "f_1.txt", "old" } } },
        // No terminal to ask: a clear failure, nothing changed.
        COverwriteCase { "askWithoutTerminal", {}, 2, { { "f.txt", "old" } } }),
    [](auto const& testInfo) { return std::string(testInfo.param.name); });

TEST(CliExtract, PasswordRightAndWrong)
{
    CTestFolder folder;
    MakeSampleTree(folder / "src");
    for (std::string const method : { "ZIPCRYPTO", "AES256" }) {
        fs::remove(folder / "p.zip");
        fs::remove_all(folder / "right");
        ASSERT_EQ(RunCli({ "a", "-bd", "-psecret", "-mem=" + method, "p.zip", "src/docs", "src/readme.txt" }, folder.Path()).exitCode, 0);
        if (method == "ZIPCRYPTO" && HaveTool("unzip")) {
            auto const peer = RunTool({ "unzip", "-P", "secret", "-t", "p.zip" }, folder.Path());
            EXPECT_EQ(peer.exitCode, 0) << peer.output;
        }
        CRunResult const right = RunCli({ "x", "-psecret", "-oright", "p.zip" }, folder.Path());
        EXPECT_EQ(right.exitCode, 0) << right.output;
        EXPECT_EQ(ReadTree(folder / "right" / "src" / "docs"), ReadTree(folder / "src" / "docs"));

        // A wrong password: every encrypted file is reported on its own.
        CRunResult const wrong = RunCli({ "t", "-pwrong", "p.zip" }, folder.Path());
        EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
        for (auto const* name : { "src/readme.txt", "src/docs/notes.txt", "src/docs/deep/more.txt" }) {
            EXPECT_NE(wrong.output.find(std::string("(wrong password?): ") + name), std::string::npos)
                << method << " " << name << "\n" << wrong.output;
        }
        // No password and no terminal to ask for one.
        CRunResult const none = RunCli({ "t", "p.zip" }, folder.Path());
        EXPECT_EQ(none.exitCode, 2) << none.output;
        EXPECT_NE(none.output.find("give it with -p"), std::string::npos) << none.output;
    }
}

// Hostile archives: whatever they store, nothing lands outside the output
// folder and kelbra-cli ends normally.
const char* const kHostileArchiveScript = R"PY(
import io, os, sys, tarfile, zipfile
folder = sys.argv[1]
outside = os.path.join(folder, "outside")
def zip_of(name, entries):
    with zipfile.ZipFile(os.path.join(folder, name), "w") as z:
        for entry, data in entries:
            z.writestr(zipfile.ZipInfo(entry), data)
zip_of("dots.zip", [("../evil1.txt", "x"), ("a/../../evil2.txt", "x"), ("a/./b/../../../evil3.txt", "x"),
                    (" .. /evil4.txt", "x"), ("..\\evil5.txt", "x"), ("...", "x"), ("..", "x"), (".", "x"),
                    ("ok/fine.txt", "fine")])
zip_of("absolute.zip", [(os.path.join(folder, "abs-evil.txt"), "x"), ("C:\\evil6.txt", "x"), ("C:/evil7.txt", "x"),
                        ("\\\\server\\share\\evil8.txt", "x"), ("//evil9.txt", "x")])
zip_of("duplicates.zip", [("dup.txt", "first"), ("dup.txt", "second"), ("Case.txt", "upper"), ("case.txt", "lower"),
                          ("d/", ""), ("d", "file named like the folder")])
with tarfile.open(os.path.join(folder, "links.tar"), "w") as t:
    link = tarfile.TarInfo("link"); link.type = tarfile.SYMTYPE; link.linkname = outside
    t.addfile(link)
    data = b"through the link"
    item = tarfile.TarInfo("link/x.txt"); item.size = len(data)
    t.addfile(item, io.BytesIO(data))
    hard = tarfile.TarInfo("hard"); hard.type = tarfile.LNKTYPE; hard.linkname = "/etc/passwd"
    t.addfile(hard)
    up = tarfile.TarInfo("../up.txt"); up.size = 1
    t.addfile(up, io.BytesIO(b"u"))
with open(os.path.join(folder, "huge.tar"), "wb") as f:
    info = tarfile.TarInfo("huge.bin"); info.size = 1 << 40
    f.write(info.tobuf(format=tarfile.GNU_FORMAT)); f.write(b"only a few bytes" * 10)
)PY";

TEST(CliExtract, HostileArchivesStayInsideTheOutputFolder)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 builds the hostile archives";
    CTestFolder folder;
    fs::create_directories(folder / "outside");
    auto const made = RunTool({ "python3", "-c", kHostileArchiveScript, folder.Path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<std::string> const archives { "dots.zip", "absolute.zip", "duplicates.zip", "links.tar", "huge.tar" };
    // The whole temporary tree: the archives, the empty "outside" folder and
    // the output folders, nothing else.
    ExpectHostileExtractionStaysInside(folder.Path(), archives);
    EXPECT_FALSE(fs::exists("/evil9.txt"));
    // What is harmless still arrives.
    EXPECT_EQ(ReadFile(folder / "out-x-dots.zip" / "ok" / "fine.txt"), "fine");
    EXPECT_EQ(ReadFile(folder / "out-x-dots.zip" / "evil1.txt"), "x");
    EXPECT_EQ(ReadFile(folder / "out-x-duplicates.zip" / "dup.txt"), "second");
    // Names that differ in case are two files.
    EXPECT_EQ(ReadFile(folder / "out-x-duplicates.zip" / "Case.txt"), "upper");
    EXPECT_EQ(ReadFile(folder / "out-x-duplicates.zip" / "case.txt"), "lower");
}

// A link that already sits in the output folder is never written through:
// neither as a folder on the way nor as the file itself.
TEST(CliExtract, ExistingLinksInTheOutputFolderAreNotFollowed)
{
    CTestFolder folder;
    fs::create_directories(folder / "outside");
    WriteFile(folder / "outside" / "target.txt", "precious");
    WriteFile(folder / "in" / "link" / "x.txt", "through the folder link");
    WriteFile(folder / "in" / "file.txt", "replaces the file link");
    // Stored as "link/x.txt" and "file.txt".
    ASSERT_EQ(RunCli({ "a", "-bd", "../a.zip", "link", "file.txt" }, folder / "in").exitCode, 0);

    fs::create_directories(folder / "out");
    fs::create_directory_symlink(folder / "outside", folder / "out" / "link");
    fs::create_symlink(folder / "outside" / "target.txt", folder / "out" / "file.txt");
    CRunResult const result = RunCli({ "x", "-bd", "-aoa", "-oout", "a.zip" }, folder.Path());
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("link"), std::string::npos) << result.output;
    EXPECT_EQ(ListEntries(folder / "outside"), std::vector<std::string> { "target.txt" });
    EXPECT_EQ(ReadFile(folder / "outside" / "target.txt"), "precious");
    // The file link was replaced by the file, not written through.
    EXPECT_FALSE(fs::is_symlink(folder / "out" / "file.txt"));
    EXPECT_EQ(ReadFile(folder / "out" / "file.txt"), "replaces the file link");
}

// Items go into folders held open from the item before: a folder left and
// entered again, a neighbour at every depth, a path deeper than the levels
// held open, and folder entries whose time is set through the open folder.
TEST(CliExtract, EveryFolderOrderArrivesWhole)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 builds the archive";
    CTestFolder folder;
    auto const made = RunTool({ "python3", "-c", R"PY(
import sys, zipfile
deep = "/".join("d%d" % i for i in range(80))
names = ["a/b/c/1.txt", "a/b/d/2.txt", "a/b/c/3.txt", "x/y/4.txt", "a/b/c/5.txt", "top.txt",
         deep + "/6.txt", "a/7.txt", deep[:-4] + "/8.txt", deep + "/9.txt", "a/b/c/10.txt"]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    info = zipfile.ZipInfo("dated/", date_time=(2001, 2, 3, 4, 5, 6))
    info.external_attr = 0o40755 << 16 | 0x10
    z.writestr(info, b"")
    for name in names:
        z.writestr(name, name.split("/")[-1])
)PY", (folder / "order.zip").string() });
    ASSERT_EQ(made.exitCode, 0) << made.output;
    CRunResult const result = RunCli({ "x", "-bd", "-oout", "order.zip" }, folder.Path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string deep = "out";
    for (int i = 0; i < 80; ++i)
        deep += "/d" + std::to_string(i);
    std::string const shallower = deep.substr(0, deep.rfind('/'));
    struct CExpected {
        std::string path;
        std::string content;
    } const expected[] = {
        { "out/a/b/c/1.txt", "1.txt" }, { "out/a/b/d/2.txt", "2.txt" }, { "out/a/b/c/3.txt", "3.txt" },
        { "out/x/y/4.txt", "4.txt" }, { "out/a/b/c/5.txt", "5.txt" }, { "out/top.txt", "top.txt" },
        { deep + "/6.txt", "6.txt" }, { "out/a/7.txt", "7.txt" }, { shallower + "/8.txt", "8.txt" },
        { deep + "/9.txt", "9.txt" }, { "out/a/b/c/10.txt", "10.txt" },
    };
    for (auto const& e : expected)
        EXPECT_EQ(ReadFile(folder / e.path), e.content) << e.path;
    struct stat dated {};
    ASSERT_EQ(stat((folder / "out" / "dated").c_str(), &dated), 0);
    EXPECT_TRUE(S_ISDIR(dated.st_mode));
    struct tm local {};
    time_t const when = dated.st_mtime;
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_year + 1900, 2001);
    EXPECT_EQ(local.tm_mday, 3);
}

// Permissions come back as stored, without setuid, setgid or sticky bits.
TEST(CliExtract, PermissionsAreRestoredSafely)
{
    if (!HaveTool("python3"))
        GTEST_SKIP();
    CTestFolder folder;
    auto const made = RunTool({ "python3", "-c", R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w") as t:
    for name, mode in (("setuid", 0o4755), ("plain", 0o640), ("script", 0o750), ("sticky", 0o1777)):
        info = tarfile.TarInfo(name); info.size = 1; info.mode = mode
        t.addfile(info, io.BytesIO(b"x"))
)PY", (folder / "modes.tar").string() });
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_EQ(RunCli({ "x", "-bd", "-oout", "modes.tar" }, folder.Path()).exitCode, 0);
    auto const mode = [&](const char* name) {
        return static_cast<unsigned>(fs::status(folder / "out" / name).permissions() & fs::perms::mask);
    };
    EXPECT_EQ(mode("setuid"), 0755u);
    EXPECT_EQ(mode("plain"), 0640u);
    EXPECT_EQ(mode("script"), 0750u);
    EXPECT_EQ(mode("sticky"), 0777u);
}

// A name that is not UTF-8 (a Latin-1 é) goes through the archive and back to
// the disk byte for byte.
TEST(CliExtract, NamesThatAreNotUtf8KeepTheirBytes)
{
    if (!HaveTool("tar"))
        GTEST_SKIP();
    CTestFolder folder;
    std::string const name = "caf\xE9.txt";
    WriteFile(folder / "src" / name, "latin");
    ASSERT_EQ(RunTool({ "tar", "-cf", "peer.tar", "src" }, folder.Path()).exitCode, 0);
    ASSERT_EQ(RunCli({ "a", "-bd", "-ttar", "ours.tar", "src" }, folder.Path()).exitCode, 0);
    for (const char* archive : { "peer.tar", "ours.tar" }) {
        fs::remove_all(folder / "out");
        CRunResult const result = RunCli({ "x", "-bd", "-oout", archive }, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << archive << result.output;
        EXPECT_EQ(ReadTree(folder / "out"), (std::map<std::string, std::string> { { "src/" + name, "latin" } }))
            << archive;
    }
}

}
}

// The type of a new archive from its name, the packed tar type names, and
// every example of the help run as a user types it.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace CliTest {
namespace {

// What the bytes of a file are, by the formats' own signatures.
std::string KindOf(std::string const& bytes)
{
    // compare on the first magic.size() bytes treats a file shorter than the magic as a mismatch,
    // not an error.
    auto const startsWith = [&](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
    if (startsWith("PK\x03\x04"))
        return "zip";
    if (startsWith("7z\xBC\xAF\x27\x1C"))
        return "7z";
    if (startsWith("\x1F\x8B"))
        return "gzip";
    if (startsWith("BZh"))
        return "bzip2";
    // The literal is split so the hex escape ends after FD; "\xFD7" would read the 7 as part of
    // the escape.
    if (startsWith("\xFD" "7zXZ"))
        return "xz";
    if (startsWith("\x28\xB5\x2F\xFD"))
        return "zstd";
    // A plain tar has no signature at offset 0. Its ustar magic lies at offset 257 of the first
    // header, and the size test keeps those five bytes inside the string. A packed tar is caught
    // above by its compressor's signature first.
    if (bytes.size() > 262 && bytes.compare(257, 5, "ustar") == 0)
        return "tar";
    return "unknown";
}

struct CNameCase {
    // Split on spaces into separate words, so it can carry an option such as -ttgz before the
    // name.
    const char* name;        // as typed
    const char* written;     // the file that must appear
    const char* kind;        // KindOf the file
    std::vector<std::string> peer; // a peer command that must read it ("ARCHIVE" is the file)
};

class CliTypeFromName : public ::testing::TestWithParam<CNameCase> {};

TEST_P(CliTypeFromName, AddWritesTheTypeTheNameSays)
{
    CNameCase const& c = GetParam();
    CTestFolder folder;
    WriteFile(folder / "docs" / "a.txt", "alpha\n");
    WriteFile(folder / "docs" / "sub" / "b.txt", "beta\n");
    WriteFile(folder / "notes.txt", "a single file\n");
    std::string const kind = c.kind;
    // Only the single-stream kinds can be either a packed tar or one packed file. The written name
    // decides which: "backup.TGZ" lowercases to end with ".tgz" and gets the docs folder;
    // "notes.txt.gz" has no tar part and gets notes.txt.
    bool const single = kind == "gzip" || kind == "bzip2" || kind == "xz" || kind == "zstd";
    std::string lowerName = c.written;
    for (char& letter : lowerName)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    bool const packedTar = single
        && (lowerName.find(".tar.") != std::string::npos || lowerName.ends_with(".tgz") || lowerName.ends_with(".tbz2")
            || lowerName.ends_with(".tbz") || lowerName.ends_with(".txz") || lowerName.ends_with(".tzst"));
    std::string const source = single && !packedTar ? "notes.txt" : "docs";

    // For example, "-ttxz backup.tar" becomes a -bd -ttxz backup.tar docs, and the case expects
    // backup.tar.xz to appear.
    std::vector<std::string> words = { "a", "-bd" };
    std::istringstream typed(c.name);
    for (std::string word; typed >> word;)
        words.push_back(word);
    words.push_back(source);
    CRunResult const added = RunCli(words, folder.Path());
    ASSERT_EQ(added.exitCode, 0) << added.output;
    ASSERT_TRUE(fs::exists(folder / c.written)) << c.written;
    // The kind is checked from the bytes, so a file with the right name but another format fails.
    EXPECT_EQ(KindOf(ReadFile(folder / c.written)), c.kind);

    // "ARCHIVE" is replaced by the name actually written. The peer check is skipped when the tool
    // is missing, but the read back by kelbra-cli below always runs.
    std::vector<std::string> peer = c.peer;
    for (auto& word : peer) {
        if (word == "ARCHIVE")
            word = c.written;
    }
    if (HaveTool(peer[0])) {
        auto const read = RunTool(peer, folder.Path());
        ASSERT_EQ(read.exitCode, 0) << read.output;
        // A tar listing shows the member path. A decompressed single stream prints the file's
        // text.
        std::string const expected = source == "docs" ? "docs/sub/b.txt" : "a single file";
        EXPECT_NE(read.output.find(expected), std::string::npos) << read.output;
    }

    // And kelbra-cli reads it back.
    CRunResult const listed = RunCli({ "x", "-bd", "-oout", c.written }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // A tar gives the folder tree under out; a single stream is expected to come out as
    // out/notes.txt.
    if (source == "docs")
        EXPECT_EQ(ReadFile(folder / "out" / "docs" / "sub" / "b.txt"), "beta\n");
    else
        EXPECT_EQ(ReadFile(folder / "out" / "notes.txt"), "a single file\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliTypeFromName,
    ::testing::Values(CNameCase { "backup.zip", "backup.zip", "zip", { "unzip", "-l", "ARCHIVE" } },
                      CNameCase { "backup.7z", "backup.7z", "7z", { "bsdtar", "-tf", "ARCHIVE" } },
                      CNameCase { "backup.tar", "backup.tar", "tar", { "tar", "-tf", "ARCHIVE" } },
                      CNameCase { "backup.tar.gz", "backup.tar.gz", "gzip", { "tar", "-tzf", "ARCHIVE" } },
                      CNameCase { "backup.TGZ", "backup.TGZ", "gzip", { "tar", "-tzf", "ARCHIVE" } },
                      CNameCase { "backup.tar.bz2", "backup.tar.bz2", "bzip2", { "tar", "-tjf", "ARCHIVE" } },
                      CNameCase { "backup.tbz2", "backup.tbz2", "bzip2", { "tar", "-tjf", "ARCHIVE" } },
                      CNameCase { "backup.tbz", "backup.tbz", "bzip2", { "tar", "-tjf", "ARCHIVE" } },
                      CNameCase { "notes.txt.gz", "notes.txt.gz", "gzip", { "gzip", "-dc", "ARCHIVE" } },
                      CNameCase { "notes.txt.bz2", "notes.txt.bz2", "bzip2", { "bzip2", "-dc", "ARCHIVE" } },
                      CNameCase { "backup.tar.xz", "backup.tar.xz", "xz", { "tar", "-tJf", "ARCHIVE" } },
                      CNameCase { "backup.TXZ", "backup.TXZ", "xz", { "bsdtar", "-tf", "ARCHIVE" } },
                      CNameCase { "backup.tar.zst", "backup.tar.zst", "zstd", { "tar", "--zstd", "-tf", "ARCHIVE" } },
                      CNameCase { "backup.tzst", "backup.tzst", "zstd", { "bsdtar", "-tf", "ARCHIVE" } },
                      CNameCase { "notes.txt.xz", "notes.txt.xz", "xz", { "xz", "-dc", "ARCHIVE" } },
                      CNameCase { "notes.txt.zst", "notes.txt.zst", "zstd", { "zstd", "-dcq", "ARCHIVE" } },
                      // Other names stay zip, kept as typed.
                      CNameCase { "backup.data", "backup.data", "zip", { "unzip", "-l", "ARCHIVE" } },
                      CNameCase { "backup", "backup.zip", "zip", { "unzip", "-l", "ARCHIVE" } },
                      // The packed tar type names given with -t.
                      CNameCase { "-ttgz backup", "backup.tgz", "gzip", { "tar", "-tzf", "ARCHIVE" } },
                      CNameCase { "-ttar.gz backup.tar", "backup.tar.gz", "gzip", { "tar", "-tzf", "ARCHIVE" } },
                      CNameCase { "-ttbz2 backup.tar.bz2", "backup.tar.bz2", "bzip2", { "tar", "-tjf", "ARCHIVE" } },
                      CNameCase { "-ttxz backup.tar", "backup.tar.xz", "xz", { "tar", "-tJf", "ARCHIVE" } },
                      CNameCase { "-ttar.zst backup", "backup.tzst", "zstd", { "tar", "--zstd", "-tf", "ARCHIVE" } },
                      // A plain type keeps the name as typed.
                      CNameCase { "-txz notes.txt.xz", "notes.txt.xz", "xz", { "xz", "-dc", "ARCHIVE" } }),
    [](auto const& testInfo) {
        // Every character other than a letter or digit becomes '_', so "-ttgz backup" is named
        // "_ttgz_backup".
        std::string name = testInfo.param.name; // as typed: unique
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The examples of the help, one command line each.
std::vector<std::string> HelpExamples(std::string const& help)
{
    // Lines before an exact "Examples:" line are skipped, and the first empty line after it ends
    // the list. Without that line the result is empty and the test fails its size check.
    std::vector<std::string> examples;
    std::istringstream lines(help);
    std::string line;
    bool inExamples = false;
    while (std::getline(lines, line)) {
        if (line == "Examples:") {
            inExamples = true;
            continue;
        }
        if (!inExamples)
            continue;
        if (line.empty())
            break;
        // "  kelbra-cli ...   what it does": the command ends at the gap.
        std::size_t const start = line.find_first_not_of(' ');
        // The command runs to the first double space. For example, "  kelbra-cli a backup.zip docs
        // add docs" yields "kelbra-cli a backup.zip docs". Single spaces inside the command are
        // kept.
        std::size_t const gap = line.find("  ", start);
        examples.push_back(line.substr(start, gap == std::string::npos ? std::string::npos : gap - start));
    }
    return examples;
}

TEST(CliHelp, EveryExampleRunsAsWritten)
{
    CTestFolder folder;
    WriteFile(folder / "docs" / "old.txt", "old\n");
    WriteFile(folder / "docs" / "readme.txt", "read me\n");
    WriteFile(folder / "photos" / "beach.jpg", std::string(5000, 'j'));

    CRunResult const help = RunCli({ "--help" }, folder.Path());
    ASSERT_EQ(help.exitCode, 0) << help.output;
    std::vector<std::string> const examples = HelpExamples(help.output);
    // At least eight examples are expected, so a help whose layout no longer matches the parser
    // fails here instead of passing with nothing checked.
    ASSERT_GE(examples.size(), 8u) << help.output;

    // Through a shell, as a user types them, with this build's kelbra-cli first on the path.
    std::string const binFolder = fs::path(CliPath()).parent_path().string();
    // This build's folder goes first on PATH, so the plain "kelbra-cli" of each example runs this
    // build. The fallback applies when PATH is unset.
    std::string const path = binFolder + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string const& example : examples) {
        ASSERT_TRUE(example.starts_with("kelbra-cli ")) << example;
        // The examples run in order in one folder, so each one sees what the earlier ones left.
        // Input from /dev/null gives any question nothing to read.
        auto const result = RunTool({ "env", "PATH=" + path, "sh", "-c", example + " </dev/null" }, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << example << "\n" << result.output;
    }
    // What the examples promise is there.
    EXPECT_EQ(KindOf(ReadFile(folder / "backup.tar.gz")), "gzip");
    // These checks rest on what the help's examples write, so a change to those examples needs the
    // same change here.
    EXPECT_EQ(KindOf(ReadFile(folder / "backup.tbz2")), "bzip2");
    EXPECT_EQ(KindOf(ReadFile(folder / "backup.tar.xz")), "xz");
    EXPECT_EQ(ReadFile(folder / "restored" / "docs" / "readme.txt"), "read me\n");
    // old.txt must be absent from the restored tree, even though the docs folder holds it.
    EXPECT_FALSE(fs::exists(folder / "restored" / "docs" / "old.txt"));
    EXPECT_EQ(ReadFile(folder / "readme.txt"), "read me\n");
}

}
}

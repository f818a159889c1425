// Packed tars made by other tools, and packed or plain tars that are damaged or
// cut: the tar inside opens whatever name the gzip header stored, and every
// failed check of the outer stream or cut header makes testing and extraction
// fail with a data error, whichever items were asked for.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace CliTest {
namespace {

// Two members: a small first one, and a large text whose packed data fills
// most of the archive, so that damage at 60 % or more of a packed archive falls
// in the second member's data.
void MakeMembers(fs::path const& folder)
{
    WriteFile(folder / "d" / "one.txt", "the first member\n");
    HandlerTest::Bytes const text = HandlerTest::MakeText(400000, 7);
    WriteFile(folder / "d" / "two.txt", std::string(text.begin(), text.end()));
}

bool HaveTools(std::vector<std::string> const& tools)
{
    for (auto const& tool : tools) {
        if (!HaveTool(tool))
            return false;
    }
    return true;
}

void RunOrFail(std::vector<std::string> const& command, fs::path const& folder)
{
    auto const result = RunTool(command, folder);
    ASSERT_EQ(result.exitCode, 0) << command[0] << ": " << result.output;
}

struct CMadeByCase {
    const char* name;
    const char* archive;
    std::vector<std::string> tools;
    // Makes `archive` in the folder from the members d/one.txt and d/two.txt.
    std::vector<std::vector<std::string>> commands;
};

class CliPackedTarMadeBy : public ::testing::TestWithParam<CMadeByCase> {};

TEST_P(CliPackedTarMadeBy, ListsAndExtractsTheTarInside)
{
    CMadeByCase const& c = GetParam();
    if (!HaveTools(c.tools))
        GTEST_SKIP() << "a peer tool is missing";
    CTestFolder folder;
    MakeMembers(folder.Path());
    for (auto const& command : c.commands)
        ASSERT_NO_FATAL_FAILURE(RunOrFail(command, folder.Path()));

    CRunResult const listed = RunCli({ "l", c.archive }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("d/one.txt"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("d/two.txt"), std::string::npos) << listed.output;

    CRunResult const extracted = RunCli({ "x", "-bd", "-oout", c.archive }, folder.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadTree(folder / "out" / "d"), ReadTree(folder / "d"));

    // Items picked by name as the tar is read.
    CRunResult const picked = RunCli({ "x", "-bd", "-oone", c.archive, "d/two.txt" }, folder.Path());
    ASSERT_EQ(picked.exitCode, 0) << picked.output;
    EXPECT_TRUE(fs::exists(folder / "one" / "d" / "two.txt"));
    EXPECT_FALSE(fs::exists(folder / "one" / "d" / "one.txt"));
    // Nothing picked: said so, and no output folder is made.
    CRunResult const none = RunCli({ "x", "-bd", "-onone", c.archive, "d/three.txt" }, folder.Path());
    EXPECT_NE(none.output.find("no items of the archive were selected"), std::string::npos) << none.output;
    EXPECT_FALSE(fs::exists(folder / "none"));
}

std::string const kPythonTar = "import sys, tarfile\n"
                               "with tarfile.open(sys.argv[1], sys.argv[2]) as t:\n"
                               "    t.add('d/one.txt'); t.add('d/two.txt')\n";

INSTANTIATE_TEST_SUITE_P(
    Makers, CliPackedTarMadeBy,
    ::testing::Values(
        // Python stores "backup.tgz" itself as the name in the gzip header.
        CMadeByCase { "python_tgz", "backup.tgz", { "python3" },
                      { { "python3", "-c", kPythonTar, "backup.tgz", "w:gz" } } },
        CMadeByCase { "tar_czf", "backup.tgz", { "tar", "gzip" },
                      { { "tar", "czf", "backup.tgz", "d/one.txt", "d/two.txt" } } },
        CMadeByCase { "gzip_of_tar", "backup.tgz", { "tar", "gzip" },
                      { { "tar", "cf", "backup.tar", "d/one.txt", "d/two.txt" },
                        { "gzip", "-S", ".tgz", "backup.tar" },
                        { "mv", "backup.tar.tgz", "backup.tgz" } } },
        CMadeByCase { "python_tar_bz2", "backup.tar.bz2", { "python3" },
                      { { "python3", "-c", kPythonTar, "backup.tar.bz2", "w:bz2" } } },
        // Two threads and small blocks: a stream of several blocks, each with the sizes in its header.
        CMadeByCase { "tar_xz_T2_blocks", "backup.tar.xz", { "tar", "xz" },
                      { { "tar", "-I", "xz -T2 --block-size=65536", "-cf", "backup.tar.xz", "d/one.txt", "d/two.txt" } } },
        CMadeByCase { "bsdtar_txz", "backup.txz", { "bsdtar" },
                      { { "bsdtar", "--xz", "-cf", "backup.txz", "d/one.txt", "d/two.txt" } } },
        // Two streams, the second one multi-threaded, then stream padding.
        CMadeByCase { "xz_streams_and_padding", "backup.tar.xz", { "tar", "xz", "sh" },
                      { { "tar", "cf", "backup.tar", "d/one.txt", "d/two.txt" },
                        { "sh", "-c",
                          "head -c 100000 backup.tar | xz -1 > backup.tar.xz && "
                          "tail -c +100001 backup.tar | xz -T2 --block-size=100000 --check=sha256 >> backup.tar.xz && "
                          "printf '\\000\\000\\000\\000' >> backup.tar.xz" } } },
        CMadeByCase { "tar_zstd_T0_long", "backup.tar.zst", { "tar", "zstd" },
                      { { "tar", "-I", "zstd -T0 --long", "-cf", "backup.tar.zst", "d/one.txt", "d/two.txt" } } },
        CMadeByCase { "bsdtar_tzst", "backup.tzst", { "bsdtar" },
                      { { "bsdtar", "--zstd", "-cf", "backup.tzst", "d/one.txt", "d/two.txt" } } },
        // Skippable frames first and between two frames, the second without a checksum.
        CMadeByCase { "zstd_frames_and_skippable_frames", "backup.tar.zst", { "tar", "zstd", "sh" },
                      { { "tar", "cf", "backup.tar", "d/one.txt", "d/two.txt" },
                        { "sh", "-c",
                          "printf '\\120\\052\\115\\030\\004\\000\\000\\000skip' > backup.tar.zst && "
                          "head -c 100000 backup.tar | zstd -q -19 >> backup.tar.zst && "
                          "printf '\\137\\052\\115\\030\\000\\000\\000\\000' >> backup.tar.zst && "
                          "tail -c +100001 backup.tar | zstd -q --no-check >> backup.tar.zst" } } }),
    [](auto const& testInfo) { return std::string(testInfo.param.name); });

// Damage done to a good archive's bytes.
using Damage = std::function<void(std::string& bytes)>;

void FlipAt(std::string& bytes, std::size_t position) { bytes[position] = static_cast<char>(bytes[position] ^ 0x55); }

struct CDamageCase {
    const char* name;
    const char* archive;
    std::vector<std::string> tools;
    std::vector<std::vector<std::string>> commands; // make the archive, good unless `madeDamaged`
    Damage damage;
    bool madeDamaged { false };
};

class CliDamagedArchive : public ::testing::TestWithParam<CDamageCase> {};

TEST_P(CliDamagedArchive, TestAndExtractFailWithADataError)
{
    CDamageCase const& c = GetParam();
    if (!HaveTools(c.tools))
        GTEST_SKIP() << "a peer tool is missing";
    CTestFolder folder;
    MakeMembers(folder.Path());
    for (auto const& command : c.commands)
        ASSERT_NO_FATAL_FAILURE(RunOrFail(command, folder.Path()));
    // The good archive passes, so that the failures below are the damage's.
    if (!c.madeDamaged) {
        CRunResult const good = RunCli({ "t", "-bd", c.archive }, folder.Path());
        ASSERT_EQ(good.exitCode, 0) << good.output;
    }

    std::string bytes = ReadFile(folder / c.archive);
    c.damage(bytes);
    WriteFile(folder / c.archive, bytes);

    struct CRun {
        std::vector<std::string> words;
    };
    std::vector<CRun> const runs = {
        { { "t", "-bd", c.archive } },
        { { "t", "-bd", c.archive, "d/one.txt" } },
        { { "x", "-bd", "-oall", c.archive } },
        { { "x", "-bd", "-oone", c.archive, "d/one.txt" } },
    };
    for (CRun const& run : runs) {
        CRunResult const result = RunCli(run.words, folder.Path());
        std::string const what = run.words[0] + " " + (run.words.size() > 4 ? run.words.back() : "(all)");
        EXPECT_EQ(result.exitCode, 2) << what << "\n" << result.output;
        EXPECT_EQ(result.output.find("Everything is Ok"), std::string::npos) << what << "\n" << result.output;
        EXPECT_NE(result.output.find("data"), std::string::npos) << what << "\n" << result.output;
    }
}

std::vector<std::vector<std::string>> const kTarGz = { { "tar", "czf", "a.tar.gz", "d/one.txt", "d/two.txt" } };
std::vector<std::vector<std::string>> const kTarXz = { { "tar", "cJf", "a.tar.xz", "d/one.txt", "d/two.txt" } };
std::vector<std::vector<std::string>> const kTarZst
    = { { "tar", "--zstd", "-cf", "a.tar.zst", "d/one.txt", "d/two.txt" } };

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDamagedArchive,
    ::testing::Values(
        CDamageCase { "tar_gz_two_flipped_data_bytes", "a.tar.gz", { "tar", "gzip" }, kTarGz,
                      [](std::string& bytes) {
                          FlipAt(bytes, bytes.size() * 6 / 10);
                          FlipAt(bytes, bytes.size() * 6 / 10 + 1);
                      } },
        CDamageCase { "tar_gz_wrong_crc", "a.tar.gz", { "tar", "gzip" }, kTarGz,
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() - 8); } },
        CDamageCase { "tar_gz_wrong_length", "a.tar.gz", { "tar", "gzip" }, kTarGz,
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() - 2); } },
        CDamageCase { "tar_gz_cut_in_trailer", "a.tar.gz", { "tar", "gzip" }, kTarGz,
                      [](std::string& bytes) { bytes.resize(bytes.size() - 3); } },
        // Blocks of 100 kB: the damage lies in a later block than the first member.
        CDamageCase { "tar_bz2_flipped_byte", "a.tar.bz2", { "tar", "bzip2" },
                      { { "tar", "cf", "a.tar", "d/one.txt", "d/two.txt" }, { "bzip2", "-1", "a.tar" } },
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() * 85 / 100); } },
        CDamageCase { "tar_cut_in_second_header", "a.tar", { "tar" },
                      { { "tar", "cf", "a.tar", "d/one.txt", "d/two.txt" } },
                      // The first header and its one block of data, then a piece of the second header.
                      [](std::string& bytes) { bytes.resize(512 + 512 + 100); } },
        CDamageCase { "tar_gz_cut_in_second_header", "a.tar.gz", { "tar", "gzip" },
                      { { "tar", "cf", "a.tar", "d/one.txt", "d/two.txt" },
                        { "truncate", "-s", "1124", "a.tar" },
                        { "gzip", "a.tar" } },
                      [](std::string&) {}, true },
        CDamageCase { "tar_xz_flipped_byte", "a.tar.xz", { "tar", "xz" }, kTarXz,
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() * 6 / 10); } },
        // The index and the stream footer.
        CDamageCase { "tar_xz_cut_at_the_end", "a.tar.xz", { "tar", "xz" }, kTarXz,
                      [](std::string& bytes) { bytes.resize(bytes.size() - 10); } },
        CDamageCase { "tar_xz_garbage_after_the_stream", "a.tar.xz", { "tar", "xz" }, kTarXz,
                      [](std::string& bytes) { bytes += "garbage!"; } },
        CDamageCase { "tar_zst_flipped_byte", "a.tar.zst", { "tar", "zstd" }, kTarZst,
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() * 6 / 10); } },
        CDamageCase { "tar_zst_wrong_checksum", "a.tar.zst", { "tar", "zstd" }, kTarZst,
                      [](std::string& bytes) { FlipAt(bytes, bytes.size() - 2); } },
        CDamageCase { "tar_zst_cut", "a.tar.zst", { "tar", "zstd" }, kTarZst,
                      [](std::string& bytes) { bytes.resize(bytes.size() * 3 / 4); } },
        CDamageCase { "tar_zst_garbage_after_the_frame", "a.tar.zst", { "tar", "zstd" }, kTarZst,
                      [](std::string& bytes) { bytes += "garbage!"; } },
        CDamageCase { "tar_garbage_instead_of_second_header", "a.tar", { "tar" },
                      { { "tar", "cf", "a.tar", "d/one.txt", "d/two.txt" } },
                      [](std::string& bytes) { bytes.replace(1024, 9, "not a tar"); } }),
    [](auto const& testInfo) { return std::string(testInfo.param.name); });

}
}

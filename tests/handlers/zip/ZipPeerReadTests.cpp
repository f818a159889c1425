// Archives written by peer tools (Info-ZIP zip, bsdtar, Python's zipfile) are
// read and extracted byte for byte, including their properties.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ZipTest;

namespace {

// Run through `python3 -c`, so `sys.argv[1]` is the method key and `sys.argv[2]` the archive path.
// It walks the working directory, which is the source folder. Sorting `folders` in place makes
// `os.walk` descend in name order, and `[2:]` drops the leading "./" so the stored names are
// relative.
constexpr const char* kPythonWriter = R"(
import os, sys, zipfile
methods = {'store': zipfile.ZIP_STORED, 'deflate': zipfile.ZIP_DEFLATED,
           'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA}
with zipfile.ZipFile(sys.argv[2], 'w', compression=methods[sys.argv[1]]) as archive:
    for root, folders, files in os.walk('.'):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(root, name)[2:]
            archive.write(path, path)
)";

// One peer invocation. `unicode` decides whether WriteCorpus adds the non-ASCII names, and a null
// `password` means the archive is read without one.
struct CPeerCase {
    const char* name;
    const char* tool;
    std::vector<std::string> arguments; // "@" stands for the archive, "*" for the top-level names
    bool unicode;
    const char* password;
    bool toStandardOutput; // the tool streams the archive to its standard output
};

// Only the Info-ZIP store and deflate cases and the Python store and deflate cases carry non-ASCII
// names. The streamed cases have no "@" because their archive arrives through standard output.
std::vector<CPeerCase> const kPeerCases = {
    { "InfoZipStore", "zip", { "zip", "-q", "-r", "-0", "@", "*" }, true, nullptr, false },
    { "InfoZipDeflateFastest", "zip", { "zip", "-q", "-r", "-1", "@", "*" }, true, nullptr, false },
    { "InfoZipDeflateNormal", "zip", { "zip", "-q", "-r", "-6", "@", "*" }, true, nullptr, false },
    { "InfoZipDeflateBest", "zip", { "zip", "-q", "-r", "-9", "@", "*" }, true, nullptr, false },
    { "InfoZipBZip2", "zip", { "zip", "-q", "-r", "-Z", "bzip2", "@", "*" }, false, nullptr, false },
    { "InfoZipZipCrypto", "zip", { "zip", "-q", "-r", "-P", "s3cret", "@", "*" }, false, "s3cret", false },
    { "InfoZipZip64", "zip", { "zip", "-q", "-r", "-fz", "@", "*" }, false, nullptr, false },
    // Written to a pipe: sizes and CRC follow each item in data descriptors.
    { "InfoZipStreamed", "zip", { "zip", "-q", "-r", "-", "*" }, false, nullptr, true },
    { "InfoZipStreamedZipCrypto", "zip", { "zip", "-q", "-r", "-P", "pw", "-", "*" }, false, "pw", true },
    { "BsdtarDeflate", "bsdtar", { "bsdtar", "--format", "zip", "-cf", "@", "*" }, false, nullptr, false },
    { "BsdtarStore", "bsdtar", { "bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf", "@", "*" }, false, nullptr, false },
    { "BsdtarAes256", "bsdtar", { "bsdtar", "--format", "zip", "--options", "zip:encryption=aes256", "--passphrase", "k3y!", "-cf", "@", "*" }, false, "k3y!", false },
    { "BsdtarAes128", "bsdtar", { "bsdtar", "--format", "zip", "--options", "zip:encryption=aes128", "--passphrase", "k3y!", "-cf", "@", "*" }, false, "k3y!", false },
    { "BsdtarZipCrypto", "bsdtar", { "bsdtar", "--format", "zip", "--options", "zip:encryption=zipcrypt", "--passphrase", "k3y!", "-cf", "@", "*" }, false, "k3y!", false },
    { "PythonStore", "python3", { "python3", "-c", kPythonWriter, "store", "@" }, true, nullptr, false },
    { "PythonDeflate", "python3", { "python3", "-c", kPythonWriter, "deflate", "@" }, true, nullptr, false },
    { "PythonBZip2", "python3", { "python3", "-c", kPythonWriter, "bzip2", "@" }, false, nullptr, false },
    { "PythonLzma", "python3", { "python3", "-c", kPythonWriter, "lzma", "@" }, false, nullptr, false },
};

class PeerArchive : public testing::TestWithParam<CPeerCase> { };

// Builds the corpus on disk, has the peer tool archive it, then lets ExpectHoldsCorpus extract and
// test every file against the bytes kept in memory.
TEST_P(PeerArchive, ExtractsEveryFileByteForByte)
{
    CPeerCase const& peer = GetParam();
    // A missing tool skips the case instead of failing it, so the suite still runs where peers are
    // absent.
    if (!HaveTool(peer.tool))
        GTEST_SKIP() << peer.tool << " is not installed";
    CTestFolder temp;
    auto const source = temp / "source";
    CCorpus const corpus = WriteCorpus(source, peer.unicode);
    auto const archive = temp / "peer.zip";
    std::vector<std::string> arguments;
    for (auto const& argument : peer.arguments) {
        // "@" becomes the absolute archive path. "*" becomes each top-level entry of the source
        // folder, relative because the tool runs inside it. Their order does not matter, since
        // items are later found by path.
        if (argument == "@") {
            arguments.push_back(archive.string());
        } else if (argument == "*") {
            for (auto const& entry : std::filesystem::directory_iterator(source))
                arguments.push_back(entry.path().filename().string());
        } else {
            arguments.push_back(argument);
        }
    }
    // The tool runs in `source` with no input text. A streaming case gets the archive path as the
    // destination of its standard output, and the others get an empty path.
    auto const run = RunTool(arguments, source, nullptr, peer.toStandardOutput ? archive : std::filesystem::path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The password goes through ProgramPath so it arrives as a wide string. These ASCII passwords
    // hold no '/', so they pass unchanged.
    std::optional<std::wstring> password;
    if (peer.password)
        password = ProgramPath(peer.password);
    ExpectHoldsCorpus(archive, corpus, password);
}

INSTANTIATE_TEST_SUITE_P(Tools, PeerArchive, testing::ValuesIn(kPeerCases),
                         [](testing::TestParamInfo<CPeerCase> const& test) { return std::string(test.param.name); });

// Properties as Info-ZIP stores them: Unix permissions, folders, times from the
// extended timestamp, the archive and item comments, the method text.
TEST(PeerArchive, InfoZipPropertiesAreReported)
{
    // Same skip rule as the parameterised cases.
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    CTestFolder temp;
    auto const source = temp / "source";
    WriteFileBytes(source / "tool.sh", ToBytes("#!/bin/sh\necho hi\n"));
    WriteFileBytes(source / "sub/plain.txt", MakeText(3000));
    // Mode 0751 should come back as 0100751, the regular-file type bits plus these permissions.
    chmod((source / "tool.sh").c_str(), 0751);
    // No owner write bit here, so the reader must set the read-only attribute checked below.
    chmod((source / "sub/plain.txt").c_str(), 0444);
    // Moves the write time 400 days into the past, so it cannot match the time of archiving.
    std::filesystem::last_write_time(source / "sub/plain.txt",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    auto const archive = temp / "props.zip";
    // `-r` with "sub" stores a folder entry for "sub" as well as the file inside it.
    ASSERT_EQ(RunTool({ "zip", "-q", "-r", archive.string(), "tool.sh", "sub" }, source).exitCode, 0);
    std::string const comment = "archive comment line\n";
    // `zip -z` takes the archive comment from standard input. The value expected below has no
    // trailing newline.
    ASSERT_EQ(RunTool({ "zip", "-q", "-z", archive.string() }, source, &comment).exitCode, 0);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    // Reader paths use backslashes, hence "sub\\plain.txt".
    auto const tool = FindItem(reader, L"tool.sh");
    auto const plain = FindItem(reader, L"sub\\plain.txt");
    auto const folder = FindItem(reader, L"sub");
    ASSERT_TRUE(tool && plain && folder);

    EXPECT_EQ(GetBool(reader, *folder, kpidIsFolder), true);
    // 0x10 is the directory attribute bit.
    EXPECT_EQ(*GetNumber(reader, *folder, kpidAttributes) & 0x10, 0x10u);
    // The POSIX mode rides in the high half; read-only follows the owner's write bit.
    EXPECT_EQ(*GetNumber(reader, *tool, kpidAttributes) >> 16, 0100751u);
    // The owner can write tool.sh, so the low half is 0x80, the normal attribute, rather than
    // read-only.
    EXPECT_EQ(*GetNumber(reader, *tool, kpidAttributes) & 0xFFFF, 0x80u);
    // 0x1 is the read-only attribute bit.
    EXPECT_EQ(*GetNumber(reader, *plain, kpidAttributes) & 0x1, 0x1u);
    EXPECT_EQ(GetString(reader, *plain, kpidMethod), L"Deflate");
    EXPECT_EQ(GetString(reader, *tool, kpidHostOS), L"Unix");
    EXPECT_EQ(GetBool(reader, *plain, kpidEncrypted), false);

    struct stat info {};
    ASSERT_EQ(stat((source / "sub/plain.txt").c_str(), &info), 0);
    auto const written = GetTime(reader, *plain, kpidWriteTime);
    ASSERT_TRUE(written);
    // The expected write time counts ticks since the file-time epoch: the Unix epoch's offset plus
    // whole seconds times the ticks per second. For example, st_mtime 2 gives kFileTimeUnixEpoch +
    // 2 * kFileTimeTicksPerSecond. Sub-second parts are not compared.
    UInt64 const expected = kFileTimeUnixEpoch + UInt64(info.st_mtime) * kFileTimeTicksPerSecond;
    EXPECT_EQ(FileTimeToUInt64(*written), expected);

    // The comment is checked as a BSTR, and VariantClear frees it afterwards.
    PROPVARIANT value {};
    ASSERT_EQ(reader->GetArchiveProperty(kpidComment, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(value.bstrVal), L"archive comment line");
    VariantClear(&value);
}

}

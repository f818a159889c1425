// The Xz and Zstd handlers, case by case for both: our output checked by xz
// and zstd at several levels and thread counts, theirs (several streams and
// frames, padding, skippable frames, checks of every kind) read back byte for
// byte, damaged and cut files reported as data errors, settings refused where
// the format cannot honour them, the item stream that carries a packed tar,
// and updating.
#include "handlers/formats/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

using Properties = std::vector<std::pair<std::wstring, std::wstring>>;

// The names and values here are ASCII.
std::string Narrow(std::wstring const& text) { return std::string(text.begin(), text.end()); }
std::wstring Wide(std::string const& text) { return std::wstring(text.begin(), text.end()); }

struct CWholeFileCase {
    const char* library;
    const char* tool; // the format's own program: -t tests, -dc decodes, -c encodes
    const char* extension;
    std::wstring method;
};

CWholeFileCase const kXz { "Xz", "xz", "xz", L"LZMA2" };
CWholeFileCase const kZstd { "Zstd", "zstd", "zst", L"Zstd" };

// Each test runs once per format; m_library is loaded anew for every test from the parameter's
// library name, and the helpers below pass data between our writer, our reader and the peer tool
// through a temporary folder.
class WholeFileTest : public ::testing::TestWithParam<CWholeFileCase> {
protected:
    CWholeFileCase const& Format() const { return GetParam(); }
    CFormatLibrary m_library { GetParam().library };

    Bytes Compress(Bytes const& data, Properties const& properties = {})
    {
        // A fresh writer for each call, so settings from one call never carry into the next; a
        // refused setting only fails the expectation, and the update still runs.
        CComPtr<IArchiveWriter> writer = m_library.CreateWriter();
        EXPECT_EQ(SetWriterProperties(writer, properties), S_OK);
        // A single entry, since these formats pack one stream; the packed bytes come back in
        // run.archive.
        CUpdateRun const run = UpdateToMemory(writer, { NewFileEntry(L"data.bin", data) });
        EXPECT_EQ(run.result, S_OK);
        return run.archive;
    }

    // What the format's own program makes of `data` with `options`.
    Bytes PeerCompress(CTestFolder const& folder, Bytes const& data, std::vector<std::string> const& options)
    {
        WriteFileBytes(folder / "peer.in", data);
        // -c sends the packed bytes to standard output, which comes back in run.output, and -q
        // quiets the tool's messages.
        std::vector<std::string> command { Format().tool, "-c", "-q" };
        command.insert(command.end(), options.begin(), options.end());
        command.push_back("peer.in");
        CToolResult const run = RunTool(command, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return TextBytes(run.output);
    }

    // Checks with the format's own program that `packed` holds `data`.
    void ExpectPeerReads(CTestFolder const& folder, Bytes const& packed, Bytes const& data, std::string const& what)
    {
        // Written to disk because the tool reads a named file; the name is reused, so each call
        // overwrites the previous call's file.
        std::string const name = std::string("ours.") + Format().extension;
        WriteFileBytes(folder / name, packed);
        CToolResult const tested = RunTool({ Format().tool, "-t", "-q", name }, folder.Path());
        EXPECT_EQ(tested.exitCode, 0) << what << ": " << tested.errors;
        CToolResult const unpacked = RunTool({ Format().tool, "-dc", "-q", name }, folder.Path());
        // Compared whole rather than by size, so any differing byte fails, and this comparison
        // runs even when the test run above failed.
        EXPECT_TRUE(TextBytes(unpacked.output) == data) << what;
    }
};

// The blocks of an xz file, as `xz --robot -l` counts them.
int XzBlockCount(CTestFolder const& folder, Bytes const& packed)
{
    // Listing needs a file on disk; count.xz is overwritten on each call.
    WriteFileBytes(folder / "count.xz", packed);
    CToolResult const listed = RunTool({ "xz", "--robot", "-l", "count.xz" }, folder.Path());
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        // "file <streams> <blocks> ..." separated by tabs.
        if (line.rfind("file\t", 0) == 0) {
            // substr(5) drops the five characters of "file\t", leaving the stream count and then
            // the block count, which >> reads as whitespace-separated integers.
            std::istringstream fields(line.substr(5));
            int streams = 0;
            int blocks = 0;
            fields >> streams >> blocks;
            return blocks;
        }
    }
    // -1 when xz printed no file line, which fails both the greater-than-one check and the
    // equal-to-one check that use it.
    return -1;
}

}

// Each library must report its name, its two extensions, the unpacked-extension text "* .tar", its
// start signature (6 bytes for xz, 4 for zstd) and a class id built from its class number.
TEST(WholeFileFormats, DescribeThemselvesToTheRegistry)
{
    struct Case {
        const char* library;
        std::wstring extensions;
        Bytes signature;
        UInt8 classNumber;
    } const cases[] = {
        { "Xz", L"xz txz", { 0xFD, '7', 'z', 'X', 'Z', 0x00 }, 0x07 },
        { "Zstd", L"zst tzst", { 0x28, 0xB5, 0x2F, 0xFD }, 0x08 },
    };
    for (auto const& c : cases) {
        CFormatLibrary const library(c.library);
        // ASSERT inside the loop stops the whole test at the first library that fails to load.
        ASSERT_TRUE(library.Loaded()) << c.library;
        EXPECT_EQ(library.TextProperty(kHandlerName), Wide(c.library));
        EXPECT_EQ(library.TextProperty(kHandlerExtensions), c.extensions);
        EXPECT_EQ(library.TextProperty(kHandlerUnpackedExtensions), L"* .tar");
        EXPECT_EQ(library.BytesProperty(kHandlerStartSignature), c.signature);
        EXPECT_TRUE(library.ClassId() == MakeFormatClassId(c.classNumber)) << c.library;
    }
}

TEST(WholeFileFormats, XzListingTakesTheSizeFromTheIndexes)
{
    // 80 MiB of zeros in two streams: far more than opening decodes to learn
    // a size, told by the indexes all the same.
    CTestFolder folder;
    // 50,000,000 bytes at preset 1 with two threads, then 33,886,080 bytes at preset 0 appended
    // with >>, so big.xz holds two streams totalling 83,886,080 bytes, exactly 80 MiB.
    ASSERT_EQ(RunTool({ "sh", "-c",
                        "head -c 50000000 /dev/zero | xz -1 -T2 > big.xz && "
                        "head -c 33886080 /dev/zero | xz -0 >> big.xz" },
                      folder.Path())
                  .exitCode,
              0);
    CFormatLibrary const xz("Xz");
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(xz, ReadFileBytes(folder / "big.xz"), reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, UInt64(80) << 20);
}

TEST_P(WholeFileTest, PeerReadsWhatWeWriteAtEachLevelAndThreadCount)
{
    CTestFolder folder;
    Bytes const small = PatternBytes(200000);
    // Over a megabyte of text and noise, so that xz's fastest preset (blocks
    // of three times its 256 KiB dictionary) cuts it into several blocks.
    Bytes large = PatternBytes(1500000, 2);
    Bytes const noise = HandlerTest::MakeNoise(300000, 5);
    large.insert(large.end(), noise.begin(), noise.end());
    // An empty input must still yield a file that the peer tests and decodes to nothing.
    Bytes const empty;
    struct Case {
        Properties properties;
        Bytes const* data;
    } const cases[] = {
        { {}, &small },
        { { { L"x", L"1" } }, &small },
        { { { L"x", L"9" }, { L"mt", L"1" } }, &small },
        { { { L"m", Format().method } }, &small },
        { { { L"x", L"1" }, { L"mt", L"2" } }, &large },
        { { { L"mt", L"off" } }, &large },
        { {}, &empty },
    };
    // Sizes of the x=1 and x=9 packs of the same 200,000 bytes, picked out below by the shape of
    // their properties.
    std::optional<std::size_t> fastest;
    std::optional<std::size_t> smallest;
    for (auto const& c : cases) {
        std::string what;
        for (auto const& [name, value] : c.properties)
            what += Narrow(name) + "=" + Narrow(value) + " ";
        Bytes const packed = Compress(*c.data, c.properties);
        ExpectPeerReads(folder, packed, *c.data, what);
        // Only the x=1 case matches here: the other one-property cases set m or mt.
        if (c.properties.size() == 1 && c.properties[0].first == L"x")
            fastest = packed.size();
        // Only x=9 with mt=1 matches; x=1 with mt=2 has "1" as its first value.
        if (c.properties.size() == 2 && c.properties[0].second == L"9")
            smallest = packed.size();
    }
    // Fails if the matching above found either case missing, so the size comparison never runs on
    // an empty value.
    ASSERT_TRUE(fastest && smallest);
    EXPECT_LT(*smallest, *fastest); // the level reaches the library

    // xz: two threads compress separate blocks, one thread writes a single block.
    if (std::string(Format().tool) == "xz") {
        EXPECT_GT(XzBlockCount(folder, Compress(large, { { L"x", L"0" }, { L"mt", L"2" } })), 1);
        EXPECT_EQ(XzBlockCount(folder, Compress(large, { { L"x", L"0" }, { L"mt", L"1" } })), 1);
    }
}

TEST_P(WholeFileTest, ReadsWhatThePeerWritesByteForByte)
{
    CTestFolder folder;
    Bytes const one = PatternBytes(120000, 3);
    Bytes const two = PatternBytes(700000, 4);
    // The second input uses each tool's harder options: xz with two threads, 64 KiB blocks
    // (700,000 bytes make 11 of them) and SHA-256 checks; zstd with all cores, long-distance
    // matching and no content checksum.
    bool const xz = std::string(Format().tool) == "xz";
    Bytes const packedOne = PeerCompress(folder, one, {});
    Bytes const packedTwo = xz ? PeerCompress(folder, two, { "-T2", "--block-size=65536", "--check=sha256" })
                               : PeerCompress(folder, two, { "-T0", "--long", "--no-check" });
    // Even an empty input is a complete stream or frame, which the reader must open as one empty
    // item.
    Bytes const packedEmpty = PeerCompress(folder, {}, {});
    struct Case {
        const char* name;
        Bytes archive;
        Bytes data;
    };
    // Both formats chain streams or frames by plain concatenation, so "two streams" must decode as
    // one item holding both inputs back to back.
    std::vector<Case> cases = {
        { "one", packedOne, one },
        { "many blocks or no checksum", packedTwo, two },
        { "empty", packedEmpty, {} },
        { "two streams", Concatenate({ packedOne, packedTwo }), Concatenate({ one, two }) },
    };
    if (xz) {
        // Zero padding between and after xz streams comes in multiples of four bytes, as the xz
        // format requires, and must be skipped without adding output.
        cases.push_back({ "stream padding", Concatenate({ packedOne, Bytes(8, 0), packedTwo, Bytes(4, 0) }),
                          Concatenate({ one, two }) });
        // Checks other than the default must be verified, or skipped when absent, without failing
        // the item.
        cases.push_back({ "crc32", PeerCompress(folder, one, { "--check=crc32" }), one });
        cases.push_back({ "no check", PeerCompress(folder, one, { "--check=none" }), one });
    } else {
        // Skippable frames (magic 0x184D2A50 to 0x184D2A5F) carry data the
        // decoded output never shows.
        Bytes const skippable { 0x53, 0x2A, 0x4D, 0x18, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o' };
        Bytes const emptySkippable { 0x5F, 0x2A, 0x4D, 0x18, 0, 0, 0, 0 };
        cases.push_back({ "skippable frames", Concatenate({ skippable, packedOne, emptySkippable, packedTwo, skippable }),
                          Concatenate({ one, two }) });
    }
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        // ASSERT stops at the first archive that fails to open, since the rest of the loop needs
        // the reader.
        ASSERT_EQ(OpenBytes(m_library, c.archive, reader), S_OK) << c.name;
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u);
        // The single item has no stored path, and its size must be right from opening alone,
        // before any extraction.
        EXPECT_TRUE(items[0].pathEmpty) << c.name;
        EXPECT_EQ(items[0].size, c.data.size()) << c.name;
        EXPECT_EQ(items[0].method, Format().method) << c.name;
        // Each archive is extracted to memory and then tested; both runs must report result 0, and
        // only the extraction's bytes are compared.
        for (bool test : { false, true }) {
            CExtractRun const run = ExtractToMemory(reader, {}, test);
            ASSERT_EQ(run.result, S_OK) << c.name;
            EXPECT_EQ(run.items.at(0).result, 0) << c.name;
            if (!test) {
                EXPECT_TRUE(run.items.at(0).data == c.data) << c.name;
            }
        }
    }
}

TEST_P(WholeFileTest, DamagedCutAndForeignFilesAreRefused)
{
    // A valid level-1 pack of 300,000 bytes, from which the damaged cases are cut or altered.
    Bytes const good = Compress(PatternBytes(300000), { { L"x", L"1" } });
    Bytes flipped = good;
    // One bit flipped in the middle of the compressed data.
    flipped[good.size() / 2] ^= 0x10;
    Bytes lastFlipped = good; // xz: the stream footer; zstd: the content checksum
    lastFlipped[good.size() - 3] ^= 0x01;
    struct Case {
        const char* name;
        Bytes archive;
        HRESULT open;
    } const cases[] = {
        { "data", flipped, S_OK },
        { "end", lastFlipped, S_OK },
        { "cut in half", Bytes(good.begin(), good.begin() + good.size() / 2), S_OK },
        { "cut by one byte", Bytes(good.begin(), good.end() - 1), S_OK },
        { "second stream damaged", Concatenate({ good, flipped }), S_OK },
        { "garbage after the end", Concatenate({ good, TextBytes("garbage!") }), S_OK },
        { "only the signature", Bytes(good.begin(), good.begin() + 6), S_OK },
        { "too short for a signature", Bytes(good.begin(), good.begin() + 3), S_FALSE },
        { "another format", TextBytes("BZh91AY&SY not this format"), S_FALSE },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        // Damaged and cut files still open with S_OK and show their fault only at extraction, and
        // 6 bytes of the good file still open; 3 bytes, shorter than either signature, and another
        // format's header give S_FALSE and skip the rest of the loop.
        ASSERT_EQ(OpenBytes(m_library, c.archive, reader), c.open) << c.name;
        if (c.open != S_OK)
            continue;
        // Extraction and test mode must both finish the call with S_OK yet mark the item
        // DataError, even for garbage after a valid end and for a damaged second stream.
        for (bool test : { false, true }) {
            CExtractRun const run = ExtractToMemory(reader, {}, test);
            ASSERT_EQ(run.result, S_OK) << c.name;
            EXPECT_EQ(run.items.at(0).result, static_cast<Int32>(ItemResult::DataError)) << c.name;
        }
        // The item stream that an inner archive is read from fails too.
        CComPtr<ISeekReadStream> stream = SeekableItemStream(reader, 0);
        ASSERT_TRUE(stream);
        std::vector<UInt8> buffer(1 << 16);
        HRESULT result = S_OK;
        // got starts at 1, so the loop runs at least once; it ends at the first failed read or at
        // a zero-byte read, and reaching that clean end without an error fails the expectation
        // below.
        for (UInt32 got = 1; result == S_OK && got != 0;)
            result = stream->Read(buffer.data(), static_cast<UInt32>(buffer.size()), &got);
        EXPECT_NE(result, S_OK) << c.name;
    }
}

TEST_P(WholeFileTest, RefusesSettingsItCannotHonour)
{
    bool const xz = std::string(Format().tool) == "xz";
    struct Case {
        std::wstring name;
        std::wstring value;
        HRESULT expected;
    } const cases[] = {
        { L"m", Format().method, S_OK },
        { L"m", xz ? L"XZ" : L"ZSTD", S_OK },
        { L"mt", L"4", S_OK },
        { L"mt", L"on", S_OK },
        { L"mt", L"0", E_INVALIDARG },
        { L"mt", L"many", E_INVALIDARG },
        { L"x", L"10", E_INVALIDARG },
        { L"m", L"Deflate", E_INVALIDARG },
        { L"d", L"1048576B", E_INVALIDARG },
        { L"fb", L"32", E_INVALIDARG },
    };
    // Each setting goes to a new writer, so the outcome of one case never affects the next.
    for (auto const& c : cases)
        EXPECT_EQ(SetWriterProperties(m_library.CreateWriter(), { { c.name, c.value } }), c.expected)
            << Narrow(c.name) << "=" << Narrow(c.value);
    // xz's preset 0 is its fastest; zstd has no level that stores.
    CComPtr<IArchiveWriter> writer = m_library.CreateWriter();
    // Level 0 is accepted when it is set, for both formats; zstd refuses it only when the update
    // runs, which then returns E_INVALIDARG.
    ASSERT_EQ(SetWriterProperties(writer, { { L"x", L"0" } }), S_OK);
    CUpdateRun const run = UpdateToMemory(writer, { NewFileEntry(L"data.bin", PatternBytes(1000)) });
    EXPECT_EQ(run.result, xz ? S_OK : E_INVALIDARG);
}

TEST_P(WholeFileTest, PackedTarOpensThroughTheItemStreamAndUpdateKeepsBytes)
{
    CTestFolder folder;
    // The tar is built inside src so that its entries are the bare names a.txt and b.bin, and it
    // is written one level up as backup.tar.xz or backup.tar.zst.
    fs::create_directories(folder / "src");
    WriteFileBytes(folder / "src" / "a.txt", TextBytes("inside a packed tar"));
    WriteFileBytes(folder / "src" / "b.bin", PatternBytes(300000));
    std::string const name = std::string("backup.tar.") + Format().extension;
    // tar -I runs this command as its compressor, with two threads, so the packed tar comes from
    // the threaded encoder.
    std::string const compressor = std::string(Format().tool) + " -T2";
    ASSERT_EQ(RunTool({ "tar", "-I", compressor, "-cf", "../" + name, "a.txt", "b.bin" }, folder / "src").exitCode, 0);
    // The expected entries are exactly the two files written into src, with the same bytes.
    ExpectPackedTarRoundTrip(m_library, ReadFileBytes(folder / name),
                             { { L"a.txt", TextBytes("inside a packed tar") }, { L"b.bin", PatternBytes(300000) } });
}

// Instances are named after the library, as in Formats/WholeFileTest.<test>/Xz.
INSTANTIATE_TEST_SUITE_P(Formats, WholeFileTest, ::testing::Values(kXz, kZstd),
                         [](auto const& testInfo) { return std::string(testInfo.param.library); });

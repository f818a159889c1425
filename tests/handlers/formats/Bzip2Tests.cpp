// The BZip2 handler: our output checked by bzip2, theirs (several streams,
// trailing bytes) read by us, damaged streams, settings, the item stream that
// carries a packed tar, and updating.
#include "handlers/formats/FormatTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture object, so the BZip2 library behind m_bzip2 is loaded again for
// every test.
class Bzip2Test : public ::testing::Test {
protected:
    CFormatLibrary m_bzip2 { "BZip2" };

    // Packs data as one new item named data.bin with the given settings and returns the packed
    // bytes. Failures use EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used
    // in a function that returns a value. On failure, whatever archive the run produced is still
    // returned.
    Bytes Compress(Bytes const& data, std::vector<std::pair<std::wstring, std::wstring>> const& properties = {})
    {
        CComPtr<IArchiveWriter> writer = m_bzip2.CreateWriter();
        EXPECT_EQ(SetWriterProperties(writer, properties), S_OK);
        CUpdateRun const run = UpdateToMemory(writer, { NewFileEntry(L"data.bin", data) });
        EXPECT_EQ(run.result, S_OK);
        return run.archive;
    }
};


}

// The unpacked extensions pair with the packed ones in order: bz2 and bzip2 map to * (the name as
// is), tbz2 and tbz map to .tar.
TEST_F(Bzip2Test, DescribesItselfToTheRegistry)
{
    ASSERT_TRUE(m_bzip2.Loaded());
    EXPECT_EQ(m_bzip2.TextProperty(kHandlerName), L"BZip2");
    EXPECT_EQ(m_bzip2.TextProperty(kHandlerExtensions), L"bz2 bzip2 tbz2 tbz");
    EXPECT_EQ(m_bzip2.TextProperty(kHandlerUnpackedExtensions), L"* * .tar .tar");
    EXPECT_EQ(m_bzip2.BytesProperty(kHandlerStartSignature), TextBytes("BZh"));
    EXPECT_TRUE(m_bzip2.ClassId() == MakeFormatClassId(0x04));
}

// The fourth byte of a bzip2 stream is the block size digit, in units of 100k. Without settings
// the digit is 9. A d of 102400B (100 KiB) gives 1 and 921600B (900 KiB) gives 9. The last case
// shows that d wins over x: x=9 alone would give 9, but with d=300k the digit is 3.
TEST_F(Bzip2Test, Bzip2AcceptsWhatWeWriteWithEachBlockSize)
{
    Bytes const data = PatternBytes(250000);
    CTestFolder folder;
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> properties;
        char blockDigit;
    } const cases[] = {
        { {}, '9' },
        { { { L"x", L"1" } }, '1' },
        { { { L"x", L"5" } }, '5' },
        { { { L"d", L"102400B" } }, '1' },  // 100 KiB, as the compress dialog offers
        { { { L"d", L"921600B" } }, '9' },  // 900 KiB
        { { { L"x", L"9" }, { L"d", L"300k" } }, '3' },
    };
    for (auto const& c : cases) {
        // Every case packs the same 250000 bytes, so only the header digit and bzip2's verdict
        // differ between cases. The packed file is then checked with -t and unpacked with -dc, and
        // the result is compared with the input.
        Bytes const packed = Compress(data, c.properties);
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(packed[3], c.blockDigit);
        WriteFileBytes(folder / "data.bz2", packed);
        CToolResult const tested = RunTool({ "bzip2", "-t", "data.bz2" }, folder.Path());
        EXPECT_EQ(tested.exitCode, 0) << tested.errors;
        CToolResult const unpacked = RunTool({ "bzip2", "-dc", "data.bz2" }, folder.Path());
        EXPECT_TRUE(TextBytes(unpacked.output) == data);
    }
}

// SetWriterProperties sends all-digit values as numbers and other values as text. So x=0 and fb=32
// arrive as UInt32, while the d values with their B suffix and the method names arrive as strings.
// Each case uses a new writer, so a refused setting cannot affect the next case.
TEST_F(Bzip2Test, RefusesSettingsItCannotHonour)
{
    struct Case {
        std::wstring name;
        std::wstring value;
        HRESULT expected;
    } const cases[] = {
        { L"m", L"BZip2", S_OK },
        { L"x", L"0", E_INVALIDARG },         // bzip2 cannot store
        { L"d", L"4194304B", E_INVALIDARG },  // larger than a 900k block
        { L"d", L"65536B", E_INVALIDARG },    // smaller than the smallest block
        { L"m", L"Deflate", E_INVALIDARG },
        { L"fb", L"32", E_INVALIDARG },
    };
    for (auto const& c : cases)
        EXPECT_EQ(SetWriterProperties(m_bzip2.CreateWriter(), { { c.name, c.value } }), c.expected) << c.name << "=" << c.value;
}

// The system bzip2 makes the inputs. two.bin is packed with -1, so the two-stream case joins
// streams of different block sizes. empty.bin gives a stream with no block. The reader must
// present consecutive streams as one item holding both inputs joined, and must stop cleanly at
// zero padding or at bytes that do not start a stream.
TEST_F(Bzip2Test, ReadsWhatBzip2WritesIncludingSeveralStreams)
{
    CTestFolder folder;
    Bytes const one = PatternBytes(120000, 3);
    Bytes const two = PatternBytes(50000, 4);
    WriteFileBytes(folder / "one.bin", one);
    WriteFileBytes(folder / "two.bin", two);
    WriteFileBytes(folder / "empty.bin", {});
    // Captures standard output as bytes. A failed run is reported, but its output is still
    // returned.
    auto const tool = [&](std::vector<std::string> const& command) {
        CToolResult const result = RunTool(command, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        return TextBytes(result.output);
    };
    Bytes const bzOne = tool({ "bzip2", "-c", "one.bin" });
    Bytes const bzTwo = tool({ "bzip2", "-1", "-c", "two.bin" });
    Bytes const empty = tool({ "bzip2", "-c", "empty.bin" });
    struct Case {
        const char* name;
        Bytes archive;
        Bytes data;
    } const cases[] = {
        { "bzip2", bzOne, one },
        { "empty", empty, {} },
        { "two streams", Concatenate({ bzOne, bzTwo }), Concatenate({ one, two }) },
        { "trailing zeros", Concatenate({ bzOne, Bytes(700, 0) }), one },
        { "trailing garbage", Concatenate({ bzOne, TextBytes("not a stream") }), one },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_bzip2, c.archive, reader), S_OK) << c.name;
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u);
        // A .bz2 stream stores no name, so the item has no path property at all, which is not the
        // same as an empty path.
        EXPECT_TRUE(items[0].pathEmpty) << c.name;
        EXPECT_EQ(items[0].size, c.data.size()) << c.name;
        EXPECT_EQ(items[0].method, L"BZip2") << c.name;
        CExtractRun const run = ExtractToMemory(reader);
        ASSERT_EQ(run.result, S_OK) << c.name;
        EXPECT_EQ(run.items.at(0).result, 0) << c.name;
        EXPECT_TRUE(run.items.at(0).data == c.data) << c.name;
    }
}

// The first four cases are still recognised as BZip2, so damage shows only during decoding. In
// both extract and test mode the item must get DataError while Extract itself returns S_OK. The
// last two cases fail recognition: digit 0 is outside 1 to 9, and two bytes cannot hold BZh plus a
// digit. For those, Open answers S_FALSE.
TEST_F(Bzip2Test, DamagedStreamsGiveDataErrors)
{
    Bytes const good = Compress(PatternBytes(60000));
    Bytes flipped = good;
    // Flips one bit halfway through the packed data; the header is untouched, so Open still
    // succeeds.
    flipped[good.size() / 2] ^= 0x10;
    Bytes crcFlipped = good;
    crcFlipped[good.size() - 3] ^= 0x01; // inside the stream CRC at the end
    struct Case {
        const char* name;
        Bytes archive;
        HRESULT open;
    } const cases[] = {
        { "block data", flipped, S_OK },
        { "stream crc", crcFlipped, S_OK },
        { "cut short", Bytes(good.begin(), good.begin() + good.size() / 2), S_OK },
        { "second stream damaged", Concatenate({ good, flipped }), S_OK },
        { "block size digit 0", Bytes { 'B', 'Z', 'h', '0', 0x31, 0x41 }, S_FALSE },
        { "too short", Bytes { 'B', 'Z' }, S_FALSE },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_bzip2, c.archive, reader), c.open) << c.name;
        if (c.open != S_OK)
            continue;
        // The same open reader is used twice, first to extract and then to test, so it must stay
        // usable after an extraction.
        for (bool test : { false, true }) {
            CExtractRun const run = ExtractToMemory(reader, {}, test);
            ASSERT_EQ(run.result, S_OK) << c.name;
            EXPECT_EQ(run.items.at(0).result, static_cast<Int32>(ItemResult::DataError)) << c.name;
        }
    }
}

// tar runs inside src with -j and writes backup.tar.bz2 into the parent test folder. The helper
// then checks the inner tar through the BZip2 item stream and checks that keeping item 0 rewrites
// the archive unchanged.
TEST_F(Bzip2Test, PackedTarOpensThroughTheItemStreamAndUpdateKeepsBytes)
{
    CTestFolder folder;
    fs::create_directories(folder / "src");
    WriteFileBytes(folder / "src" / "a.txt", TextBytes("inside tar.bz2"));
    WriteFileBytes(folder / "src" / "b.bin", PatternBytes(90000));
    ASSERT_EQ(RunTool({ "tar", "-cjf", "../backup.tar.bz2", "a.txt", "b.bin" }, folder / "src").exitCode, 0);
    ExpectPackedTarRoundTrip(m_bzip2, ReadFileBytes(folder / "backup.tar.bz2"),
                             { { L"a.txt", TextBytes("inside tar.bz2") }, { L"b.bin", PatternBytes(90000) } });
}

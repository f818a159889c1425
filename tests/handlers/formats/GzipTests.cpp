// The GZip handler: our output checked by gzip, theirs (gzip, pigz, several
// members, trailing bytes) read by us, damaged streams, settings, the item
// stream that carries a packed tar, and updating; our members found by their
// stated sizes and checked one by one.
#include "handlers/formats/FormatTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "tests/support/RawDeflate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Every member written by Compress gets this time, so its header is the same on each run;
// GzipAcceptsWhatWeWriteAtEveryLevel reads it back from the MTIME bytes, and it fits in their 32
// bits.
constexpr Int64 kFixedTime = 1500000000;

// Each test gets its own GZip library and Tar library, the Tar one for opening the tar found
// inside a packed stream.
class GzipTest : public ::testing::Test {
protected:
    CFormatLibrary m_gzip { "GZip" };
    CFormatLibrary m_tar { "Tar" };

    // Makes a one-item archive of ours: a new file entry with `data` under `name` and the fixed
    // time, written after the given method properties are set. A failing check here does not stop
    // the test, so the caller still gets whatever bytes the run left in `archive`.
    Bytes Compress(std::wstring const& name, Bytes const& data, std::vector<std::pair<std::wstring, std::wstring>> const& properties = {})
    {
        // A new writer for each call, so no setting from an earlier call is in effect.
        CComPtr<IArchiveWriter> writer = m_gzip.CreateWriter();
        EXPECT_EQ(SetWriterProperties(writer, properties), S_OK);
        CUpdateRun const run = UpdateToMemory(writer, { NewFileEntry(name, data, FileTimeFromUnixSeconds(kFixedTime)) });
        EXPECT_EQ(run.result, S_OK);
        return run.archive;
    }
};


}

// The four unpacked extensions line up with the four extensions by position, so tgz and tpz stand
// for a .tar inside while gz and gzip keep the name with its suffix dropped.
TEST_F(GzipTest, DescribesItselfToTheRegistry)
{
    ASSERT_TRUE(m_gzip.Loaded());
    EXPECT_EQ(m_gzip.TextProperty(kHandlerName), L"GZip");
    EXPECT_EQ(m_gzip.TextProperty(kHandlerExtensions), L"gz gzip tgz tpz");
    EXPECT_EQ(m_gzip.TextProperty(kHandlerUnpackedExtensions), L"* * .tar .tar");
    // The start signature is the RFC 1952 ID1 and ID2 bytes followed by CM 8, the deflate method.
    EXPECT_EQ(m_gzip.BytesProperty(kHandlerStartSignature), (Bytes { 0x1F, 0x8B, 0x08 }));
    EXPECT_TRUE(m_gzip.ClassId() == MakeFormatClassId(0x03));
}

TEST_F(GzipTest, GzipAcceptsWhatWeWriteAtEveryLevel)
{
    Bytes const data = PatternBytes(300000);
    CTestFolder folder;
    std::optional<std::size_t> fastest;
    // Levels run in rising order, so the level 1 pass sets `fastest` before the level 9 pass reads
    // it.
    for (std::wstring level : { L"0", L"1", L"5", L"9" }) {
        Bytes const packed = Compress(L"dir\\data.bin", data, { { L"x", level } });
        WriteFileBytes(folder / "data.bin.gz", packed);
        CToolResult const tested = RunTool({ "gzip", "-t", "data.bin.gz" }, folder.Path());
        EXPECT_EQ(tested.exitCode, 0) << tested.errors;
        CToolResult const unpacked = RunTool({ "gzip", "-dc", "data.bin.gz" }, folder.Path());
        ASSERT_EQ(unpacked.exitCode, 0);
        EXPECT_TRUE(TextBytes(unpacked.output) == data);
        if (level == L"0") {
            // Level 0 stores the data in stored blocks, whose framing and the gzip header and
            // trailer make the archive longer than the 300000 input bytes.
            EXPECT_GT(packed.size(), data.size()); // stored
        }
        if (level == L"1")
            fastest = packed.size();
        if (level == L"9") {
            EXPECT_LT(packed.size(), *fastest);
        }
        // The header keeps the last part of the name and the time (RFC 1952 FNAME, MTIME).
        CToolResult const listed = RunTool({ "gzip", "-lvN", "data.bin.gz" }, folder.Path());
        EXPECT_NE(listed.output.find("data.bin"), std::string::npos) << listed.output;
        // MTIME is bytes 4 to 7 of the header, least significant byte first.
        UInt32 const mtime = UInt32(packed[4]) | (UInt32(packed[5]) << 8) | (UInt32(packed[6]) << 16) | (UInt32(packed[7]) << 24);
        EXPECT_EQ(mtime, UInt32(kFixedTime));
    }
}

// Names whose characters all fit in Latin-1 are kept in FNAME, one byte per character; any other
// name leaves FNAME out, and the reader then reports an empty path.
TEST_F(GzipTest, NamesOutsideLatin1AreLeftOutOfTheHeader)
{
    struct Case {
        std::wstring name;
        std::string stored; // empty: no FNAME field
    } const cases[] = {
        { L"plain.txt", "plain.txt" },
        { L"caf\u00e9.txt", "caf\xe9.txt" },
        { L"\u4e2d\u6587.txt", "" },
    };
    // A one-byte file is enough: only the header is looked at, then the listing.
    for (auto const& c : cases) {
        Bytes const packed = Compress(c.name, TextBytes("x"));
        // Bit 0x08 of FLG (byte 3) is FNAME.
        bool const hasName = packed[3] & 0x08;
        EXPECT_EQ(hasName, !c.stored.empty());
        if (hasName) {
            // FNAME follows the fixed header and the extra field (FEXTRA: XLEN, then XLEN bytes).
            std::size_t const nameStart = 10 + (packed[3] & 0x04 ? 2 + (packed[10] | (packed[11] << 8)) : 0);
            // The string constructor stops at the zero that ends FNAME, so only the stored name is
            // compared; U+00E9 is expected as the single byte 0xE9.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed.data()) + nameStart), c.stored);
        }
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_gzip, packed, reader), S_OK);
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u);
        // With no FNAME, pathEmpty must be set; the path itself is compared only when one was
        // stored.
        EXPECT_EQ(items[0].pathEmpty, c.stored.empty());
        if (!c.stored.empty()) {
            EXPECT_EQ(items[0].path, c.name);
        }
    }
}

// Each setting goes to its own new writer, so a refused one cannot change the result of the next.
// The first four are taken, including X spelled in capitals and the method name Gemb; the last
// four must give E_INVALIDARG.
TEST_F(GzipTest, RefusesSettingsItCannotHonour)
{
    struct Case {
        std::wstring name;
        std::wstring value;
        HRESULT expected;
    } const cases[] = {
        { L"x", L"9", S_OK },
        { L"X", L"0", S_OK },
        { L"m", L"Deflate", S_OK },
        { L"m", L"Gemb", S_OK },
        { L"x", L"12", E_INVALIDARG },
        { L"m", L"LZMA", E_INVALIDARG },
        { L"d", L"65536B", E_INVALIDARG },
        { L"s", L"on", E_INVALIDARG },
    };
    for (auto const& c : cases)
        EXPECT_EQ(SetWriterProperties(m_gzip.CreateWriter(), { { c.name, c.value } }), c.expected) << c.name << "=" << c.value;
}

TEST_F(GzipTest, ReadsWhatPeerToolsWrite)
{
    CTestFolder folder;
    Bytes const one = PatternBytes(100000, 1);
    Bytes const two = PatternBytes(70000, 2);
    WriteFileBytes(folder / "one.bin", one);
    WriteFileBytes(folder / "two.bin", two);
    WriteFileBytes(folder / "empty.bin", {});
    // Runs a tool in the folder and returns its standard output as bytes. A failing exit code is
    // recorded but does not stop the test, so the other cases still run.
    auto const tool = [&](std::vector<std::string> const& command) {
        CToolResult const result = RunTool(command, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.errors;
        return TextBytes(result.output);
    };
    Bytes const gzipOne = tool({ "gzip", "-c", "one.bin" });
    Bytes const gzipTwo = tool({ "gzip", "-9", "-c", "two.bin" });
    Bytes const noName = tool({ "gzip", "-n", "-c", "one.bin" });
    Bytes const empty = tool({ "gzip", "-c", "empty.bin" });
    // Without pigz the plain gzip archive stands in, so the table keeps the same cases. -b 32
    // makes pigz compress in 32 KiB blocks, so the 100000 bytes go out in four blocks, and -p 2
    // uses two threads.
    Bytes const pigz = ToolExists("pigz") ? tool({ "pigz", "-c", "-p", "2", "-b", "32", "one.bin" }) : gzipOne;

    struct Case {
        const char* name;
        Bytes archive;
        std::wstring path; // empty: no stored name
        Bytes data;
    } const cases[] = {
        { "gzip", gzipOne, L"one.bin", one },
        { "gzip -n keeps no name", noName, L"", one },
        { "empty file", empty, L"empty.bin", {} },
        { "pigz", pigz, L"one.bin", one },
        { "two members", Concatenate({ gzipOne, gzipTwo }), L"one.bin", Concatenate({ one, two }) },
        { "trailing zeros", Concatenate({ gzipOne, Bytes(1000, 0) }), L"one.bin", one },
        { "trailing garbage", Concatenate({ gzipOne, TextBytes("garbage after the stream") }), L"one.bin", one },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_gzip, c.archive, reader), S_OK) << c.name;
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].path, c.path) << c.name;
        EXPECT_EQ(items[0].pathEmpty, c.path.empty()) << c.name;
        EXPECT_EQ(items[0].size, c.data.size()) << c.name;
        // The packed size is the whole input, so it includes later members and any trailing bytes.
        EXPECT_EQ(items[0].packedSize, c.archive.size()) << c.name;
        EXPECT_EQ(items[0].method, L"Deflate") << c.name;
        // Each case is extracted and then tested; an item result of 0 means success.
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

TEST_F(GzipTest, DamagedStreamsGiveItemErrors)
{
    Bytes const data = PatternBytes(50000);
    CTestFolder folder;
    WriteFileBytes(folder / "a.bin", data);
    CToolResult const gzipped = RunTool({ "gzip", "-c", "a.bin" }, folder.Path());
    ASSERT_EQ(gzipped.exitCode, 0);
    // Ours (a member that states its size, decoded whole) and gzip's (a
    // member inflated as a stream).
    for (Bytes const& good : { Compress(L"a.bin", data), TextBytes(gzipped.output) }) {
        // The trailer is CRC-32 then ISIZE, four bytes each, so `trailer` is the CRC's first byte
        // and trailer + 5 lies inside ISIZE; `flipped` XORs one byte with 0x55.
        std::size_t const trailer = good.size() - 8;
        auto flipped = [&](std::size_t at) {
            Bytes copy = good;
            copy[at] ^= 0x55;
            return copy;
        };
        // The first deflate block made of the reserved type 3; the deflate data
        // follows the fixed header, the extra field and the name.
        std::size_t deflateStart = 10 + (good[3] & 0x04 ? 2 + (good[10] | (good[11] << 8)) : 0);
        while (good[deflateStart] != 0)
            ++deflateStart;
        ++deflateStart;
        Bytes reservedBlock = good;
        // The first deflate byte holds BFINAL in bit 0 and BTYPE in bits 1 and 2; setting both
        // BTYPE bits gives type 3, which RFC 1951 reserves.
        reservedBlock[deflateStart] |= 0x06;
        // A header with FNAME set, followed by 'n' bytes up to the end of the input and no ending
        // zero, so the name never ends and opening gives S_FALSE.
        Bytes unterminatedName = { 0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 3 };
        unterminatedName.resize(200000, 'n');

        struct Case {
            const char* name;
            Bytes archive;
            HRESULT open;
            ItemResult result;
        } const cases[] = {
            { "crc", flipped(trailer), S_OK, ItemResult::CrcError },
            { "size", flipped(trailer + 5), S_OK, ItemResult::DataError },
            { "deflate data", reservedBlock, S_OK, ItemResult::DataError },
            { "cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2), S_OK, ItemResult::DataError },
            { "cut before the trailer", Bytes(good.begin(), good.begin() + trailer + 3), S_OK, ItemResult::DataError },
            { "second member damaged", Concatenate({ good, flipped(trailer) }), S_OK, ItemResult::CrcError },
            { "not gzip", TextBytes("plain text, no gzip here"), S_FALSE, ItemResult::Ok },
            { "name without end", unterminatedName, S_FALSE, ItemResult::Ok },
            { "reserved flags", Bytes { 0x1F, 0x8B, 0x08, 0xE0, 0, 0, 0, 0, 0, 3, 3, 0 }, S_FALSE, ItemResult::Ok },
        };
        for (auto const& c : cases) {
            CComPtr<IArchiveReader> reader;
            ASSERT_EQ(OpenBytes(m_gzip, c.archive, reader), c.open) << c.name;
            // An input that does not open has nothing to extract or stream.
            if (c.open != S_OK)
                continue;
            for (bool test : { false, true }) {
                CExtractRun const run = ExtractToMemory(reader, {}, test);
                ASSERT_EQ(run.result, S_OK) << c.name;
                EXPECT_EQ(run.items.at(0).result, static_cast<Int32>(c.result)) << c.name;
            }
            // The item stream reports the same failure instead of a short success.
            CComPtr<IItemStreamSource> source;
            ASSERT_EQ(reader->QueryInterface(IItemStreamSource::kInterfaceId, reinterpret_cast<void**>(source.Out())), S_OK);
            CComPtr<IReadStream> stream;
            ASSERT_EQ(source->GetItemStream(0, stream.Out()), S_OK);
            Bytes buffer(1 << 16);
            HRESULT status = S_OK;
            // Reads until a failure or until nothing more comes; a damaged stream must end on a
            // failing status, not on a zero-length read that looks like a clean end.
            for (;;) {
                UInt32 got = 0;
                status = stream->Read(buffer.data(), static_cast<UInt32>(buffer.size()), &got);
                if (status != S_OK || got == 0)
                    break;
            }
            EXPECT_NE(status, S_OK) << c.name;
        }
    }
}

TEST_F(GzipTest, PackedTarOpensThroughTheItemStream)
{
    CTestFolder folder;
    fs::create_directories(folder / "src" / "docs");
    WriteFileBytes(folder / "src" / "docs" / "a.txt", TextBytes("first file"));
    WriteFileBytes(folder / "src" / "b.bin", PatternBytes(150000));
    // tar runs inside src, so the paths it stores are docs and b.bin, and ../backup.tgz puts the
    // archive in the test folder.
    ASSERT_EQ(RunTool({ "tar", "-czf", "../backup.tgz", "docs", "b.bin" }, folder / "src").exitCode, 0);

    CComPtr<IArchiveReader> outer;
    ASSERT_EQ(OpenBytes(m_gzip, ReadFileBytes(folder / "backup.tgz"), outer), S_OK);
    auto const outerItems = ListItems(outer);
    ASSERT_EQ(outerItems.size(), 1u);
    EXPECT_TRUE(outerItems[0].pathEmpty); // tar -z stores no name: the program names it backup.tar
    CComPtr<ISeekReadStream> seekable = SeekableItemStream(outer, 0);
    ASSERT_TRUE(seekable);
    outer.Release(); // the stream keeps what it needs

    CComPtr<IArchiveReader> inner;
    ASSERT_EQ(OpenStream(m_tar, seekable, inner), S_OK);
    auto const items = ListItems(inner);
    // Tar paths come back with backslashes, as the engine gives them.
    int const a = FindItem(items, L"docs\\a.txt");
    int const b = FindItem(items, L"b.bin");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Backwards first (b.bin before docs\a.txt), so that the stream must start again.
    CExtractRun const later = ExtractToMemory(inner, { static_cast<UInt32>(b) });
    CExtractRun const earlier = ExtractToMemory(inner, { static_cast<UInt32>(a) });
    ASSERT_EQ(later.result, S_OK);
    ASSERT_EQ(earlier.result, S_OK);
    EXPECT_TRUE(later.items.at(b).data == ReadFileBytes(folder / "src" / "b.bin"));
    EXPECT_TRUE(earlier.items.at(a).data == TextBytes("first file"));
}

// The gzip reader is opened on a stream that does not tell its size and counts its reads. The tar
// inside is read through the item stream in one pass, and the reading must stay close to a single
// pass over the packed bytes.
TEST_F(GzipTest, PackedTarIsExtractedInOnePassOverThePackedStream)
{
    CTestFolder folder;
    fs::create_directories(folder / "src" / "docs");
    Bytes const noise = HandlerTest::MakeNoise(600000, 3);
    WriteFileBytes(folder / "src" / "docs" / "a.txt", TextBytes("first file"));
    WriteFileBytes(folder / "src" / "noise.bin", noise);
    WriteFileBytes(folder / "src" / "skipped.bin", PatternBytes(150000));
    ASSERT_EQ(RunTool({ "tar", "-czf", "../backup.tgz", "docs", "noise.bin", "skipped.bin" }, folder / "src").exitCode, 0);
    Bytes const good = ReadFileBytes(folder / "backup.tgz");
    // The noise does not compress, so the .tgz is larger than its 600000 bytes, and reading it
    // twice would exceed the bound checked at the end of the loop.
    ASSERT_GT(good.size(), noise.size());
    Bytes badCrc = good;
    badCrc[badCrc.size() - 8] ^= 0x01; // the trailer's CRC-32

    struct Case {
        const char* name;
        Bytes packed;
        bool intact;
    } const cases[] = {
        { "intact", good, true },
        { "trailer CRC changed", badCrc, false },
    };
    for (auto const& c : cases) {
        CComPtr<CReadCountingStream> file = new CReadCountingStream(c.packed);
        CComPtr<IArchiveReader> outer;
        ASSERT_EQ(OpenStream(m_gzip, file, outer), S_OK) << c.name;
        CComPtr<ISeekReadStream> seekable = SeekableItemStream(outer, 0);
        ASSERT_TRUE(seekable) << c.name;
        CComPtr<IArchiveReader> inner;
        ASSERT_EQ(OpenStreamForOnePass(m_tar, seekable, inner), S_OK) << c.name;
        // skipped.bin is still offered in archive order but is not picked, so it gets no entry in
        // `items`; the offered order gives docs index 0, a.txt 1, noise.bin 2 and skipped.bin 3.
        CExtractRun const run
            = ExtractOnePassToMemory(inner, [](std::wstring const& path) { return path != L"skipped.bin"; });
        ASSERT_EQ(run.result, S_OK) << c.name;
        EXPECT_EQ(run.offered, (std::vector<std::wstring> { L"docs", L"docs\\a.txt", L"noise.bin", L"skipped.bin" }))
            << c.name;
        EXPECT_TRUE(run.items.at(1).data == TextBytes("first file")) << c.name;
        EXPECT_TRUE(run.items.at(2).data == noise) << c.name;
        EXPECT_EQ(run.items.count(3), 0u) << c.name;
        // The rest of the stream, as the program reads it after the tar's
        // end, brings the trailer's checks.
        std::vector<UInt8> rest(1 << 16);
        HRESULT drained = S_OK;
        // `got` starts at 1 so the loop runs at least once. It stops on a zero-length read or the
        // first failing status; only the changed CRC should end on a failure. The read count that
        // follows must stay under 1.25 times the packed size, so a second decode would fail it.
        for (UInt32 got = 1; got != 0 && drained == S_OK;)
            drained = seekable->Read(rest.data(), static_cast<UInt32>(rest.size()), &got);
        EXPECT_EQ(drained == S_OK, c.intact) << c.name;
        // Decoded once: the packed bytes are read once, beside the header's
        // first look.
        EXPECT_LT(file->bytesRead, c.packed.size() + c.packed.size() / 4) << c.name;
    }
}

TEST_F(GzipTest, AGzipInsideAGzipOpensThroughTheItemStream)
{
    // Two decoders reading ahead, one below the other: the inner one reads
    // the outer one's item stream while the outer one reads the file.
    Bytes const data = PatternBytes((3u << 20) + 777, 5);
    // 3 MiB + 777 bytes give the inner archive more than one member of ours; the outer one packs
    // those bytes again, so both decoders read ahead while each serves the other.
    Bytes const inner = Compress(L"data.bin", data);
    Bytes const outer = Compress(L"data.bin.gz", inner);
    CComPtr<IArchiveReader> outerReader;
    ASSERT_EQ(OpenBytes(m_gzip, outer, outerReader), S_OK);
    CComPtr<ISeekReadStream> seekable = SeekableItemStream(outerReader, 0);
    ASSERT_TRUE(seekable);
    CComPtr<IArchiveReader> innerReader;
    ASSERT_EQ(OpenStream(m_gzip, seekable, innerReader), S_OK);
    CExtractRun const run = ExtractToMemory(innerReader, {});
    ASSERT_EQ(run.result, S_OK);
    EXPECT_EQ(run.items.at(0).result, 0);
    EXPECT_TRUE(run.items.at(0).data == data);
}

TEST_F(GzipTest, UpdateCopiesAnUnchangedItemAndRecompressesARenamedOne)
{
    CTestFolder folder;
    Bytes const data = PatternBytes(80000);
    WriteFileBytes(folder / "orig.bin", data);
    // pigz's bytes differ from what zlib would make: a raw copy keeps them.
    std::string const packer = ToolExists("pigz") ? "pigz" : "gzip";
    // pigz's bytes differ from what the writer would make, so getting them back exactly shows the
    // data was copied raw, not recompressed.
    Bytes const theirs = TextBytes(RunTool({ packer, "-c", "orig.bin" }, folder.Path()).output);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_gzip, theirs, reader), S_OK);
    CComPtr<IArchiveWriter> writer;
    // The writer comes from the reader that holds the old archive, so kept items can be copied
    // from it.
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);

    CUpdateEntry keep;
    // Neither new data nor new properties, pointing at item 0: the update must give back the old
    // archive byte for byte.
    keep.newData = keep.newProperties = false;
    keep.archiveIndex = 0;
    CUpdateRun const kept = UpdateToMemory(writer, { keep }, reader);
    ASSERT_EQ(kept.result, S_OK);
    EXPECT_TRUE(kept.archive == theirs);

    CUpdateEntry rename = keep;
    // Only the properties change, with no new data; the renamed result must still unpack with gzip
    // and carry the new name when reopened.
    rename.newProperties = true;
    rename.path = L"renamed.bin";
    CUpdateRun const renamed = UpdateToMemory(writer, { rename }, reader);
    ASSERT_EQ(renamed.result, S_OK);
    WriteFileBytes(folder / "renamed.gz", renamed.archive);
    CToolResult const unpacked = RunTool({ "gzip", "-dc", "renamed.gz" }, folder.Path());
    ASSERT_EQ(unpacked.exitCode, 0);
    EXPECT_TRUE(TextBytes(unpacked.output) == data);
    CComPtr<IArchiveReader> again;
    ASSERT_EQ(OpenBytes(m_gzip, renamed.archive, again), S_OK);
    EXPECT_EQ(ListItems(again)[0].path, L"renamed.bin");

    // More than one item does not fit the format.
    CUpdateRun const two = UpdateToMemory(m_gzip.CreateWriter(), { NewFileEntry(L"a", {}), NewFileEntry(L"b", {}) });
    EXPECT_EQ(two.result, E_INVALIDARG);
}

TEST_F(GzipTest, AStreamThatUnpacksToMuchIsOpenedWithoutDecodingItAll)
{
    // 100 members of 1 MiB of zeros: about 100 KiB that unpack to 100 MiB.
    Bytes const member = Compress(L"zeros", Bytes(1 << 20, 0), { { L"x", L"9" } });
    std::vector<Bytes> members(100, member);
    Bytes const bomb = Concatenate(members);
    ASSERT_LT(bomb.size(), 1u << 20);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_gzip, bomb, reader), S_OK);
    // Opening does not decode the members, so no size is known yet.
    EXPECT_FALSE(ListItems(reader)[0].size); // not measured while opening
    CExtractRun const tested = ExtractToMemory(reader, {}, true);
    ASSERT_EQ(tested.result, S_OK);
    EXPECT_EQ(tested.items.at(0).result, 0);
    // Testing decoded every member, so the size is now 100 × 1 MiB = 104857600 bytes.
    EXPECT_EQ(ListItems(reader)[0].size, 100u << 20); // known once decoded
}

namespace {

// Where each member of a file of ours lies, found through the packed size its
// header states (FEXTRA subfield 'K' 'L'), without decoding anything.
struct CMember {
    std::size_t start;
    std::size_t dataStart;
    std::size_t packedSize;
};

// Reads each member's header: XLEN at bytes 10 and 11, then a subfield with SI1 'K', SI2 'L' and
// LEN 4, whose four data bytes give the packed size. Data starts after the extra field and any
// name; the next member starts past the data and the 8-byte trailer. For example, a member at 0
// named "big.bin" has data at 12 + 8 + 8 = 28 and the next one at 28 + packedSize + 8.
std::vector<CMember> WalkSizedMembers(Bytes const& file)
{
    std::vector<CMember> members;
    std::size_t offset = 0;
    while (offset < file.size()) {
        CMember member { offset, 0, 0 };
        EXPECT_EQ(file[offset + 3] & 0x04, 0x04) << "member at " << offset << " has no extra field";
        std::size_t const xlen = file[offset + 10] | (file[offset + 11] << 8);
        const UInt8* field = file.data() + offset + 12;
        EXPECT_EQ(xlen, 8u);
        EXPECT_EQ(field[0], 'K');
        EXPECT_EQ(field[1], 'L');
        EXPECT_EQ(field[2] | (field[3] << 8), 4);
        // The top byte is widened before being shifted by 24, so a value of 0x80 or more does not
        // overflow int.
        member.packedSize = field[4] | (field[5] << 8) | (field[6] << 16) | (std::size_t(field[7]) << 24);
        member.dataStart = offset + 12 + xlen;
        if (file[offset + 3] & 0x08) {
            while (file[member.dataStart] != 0)
                ++member.dataStart;
            ++member.dataStart;
        }
        members.push_back(member);
        offset = member.dataStart + member.packedSize + 8;
        // The cap ends the walk if misread sizes keep giving tiny members.
        if (members.size() > 1000)
            break;
    }
    // The stated sizes must land exactly on the end of the file, leaving no gap and running past
    // nothing.
    EXPECT_EQ(offset, file.size()) << "the stated sizes do not lead to the end of the file";
    return members;
}

// Reads the item stream to its end or first failure in pieces of changing
// size, as a tar reader asks for headers and data; `failure` gets how it ended.
Bytes ReadItemStream(IArchiveReader* reader, HRESULT& failure)
{
    CComPtr<IItemStreamSource> source;
    EXPECT_EQ(reader->QueryInterface(IItemStreamSource::kInterfaceId, reinterpret_cast<void**>(source.Out())), S_OK);
    CComPtr<IReadStream> stream;
    EXPECT_EQ(source->GetItemStream(0, stream.Out()), S_OK);
    Bytes out;
    Bytes buffer(3 << 20);
    UInt32 const pieces[] = { 1, 512, 7000, 65536, 3 << 20 };
    for (std::size_t i = 0;; ++i) {
        UInt32 got = 0;
        failure = stream->Read(buffer.data(), pieces[i % std::size(pieces)], &got);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        if (failure != S_OK || got == 0)
            return out;
    }
}

}

TEST_F(GzipTest, OurMembersStateTheirSizeAndAreCheckedOneByOne)
{
    // Five members: four of 2 MiB and a short last one.
    Bytes const data = PatternBytes((8u << 20) + 12345, 7);
    Bytes const good = Compress(L"big.bin", data);
    std::vector<CMember> const members = WalkSizedMembers(good);
    ASSERT_EQ(members.size(), 5u);
    // The extra field is standard gzip: gzip itself reads the file.
    {
        CTestFolder folder;
        WriteFileBytes(folder / "big.gz", good);
        CToolResult const unpacked = RunTool({ "gzip", "-dc", "big.gz" }, folder.Path());
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
        EXPECT_TRUE(TextBytes(unpacked.output) == data);
    }
    auto changed = [&](std::size_t at, UInt8 flip) {
        Bytes copy = good;
        copy[at] ^= flip;
        return copy;
    };
    // The data held by each full member, used to count how many bytes come out before a damaged
    // member.
    std::size_t const member = 2u << 20;
    struct Case {
        const char* name;
        Bytes archive;
        ItemResult result;
        std::size_t deliveredBefore; // bytes the item stream hands out before it fails
    } const cases[] = {
        { "whole", good, ItemResult::Ok, data.size() },
        { "third member's CRC", changed(members[2].dataStart + members[2].packedSize, 0x01), ItemResult::CrcError, 2 * member },
        { "second member's size", changed(members[1].dataStart + members[1].packedSize + 4, 0x01), ItemResult::DataError, member },
        // The first block of the fourth member made of the reserved type 3.
        { "fourth member's data", changed(members[3].dataStart, UInt8(~good[members[3].dataStart] & 0x06)),
            ItemResult::DataError, 3 * member },
        // A stated packed size that is off: the deflate data and the trailer
        // are not where the field says.
        { "second member's stated size", changed(members[1].start + 16, 0xFF), ItemResult::DataError, member },
        { "cut inside the last member", Bytes(good.begin(), good.begin() + members[4].dataStart + 10), ItemResult::DataError, 4 * member },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_gzip, c.archive, reader), S_OK) << c.name;
        for (bool test : { false, true }) {
            CExtractRun const run = ExtractToMemory(reader, {}, test);
            ASSERT_EQ(run.result, S_OK) << c.name;
            EXPECT_EQ(run.items.at(0).result, static_cast<Int32>(c.result)) << c.name;
        }
        HRESULT failure = S_OK;
        Bytes const delivered = ReadItemStream(reader, failure);
        EXPECT_EQ(failure != S_OK, c.result != ItemResult::Ok) << c.name;
        ASSERT_EQ(delivered.size(), c.deliveredBefore) << c.name;
        // What came out, even from a damaged archive, is always a correct start of the data.
        EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), data.begin())) << c.name;
    }
}

TEST_F(GzipTest, MembersOfEveryKindAndSizeFollowEachOther)
{
    // Members from zlib of many sizes (empty ones too), at levels that give
    // stored, fixed and dynamic blocks, with two of ours in between: each
    // member ends somewhere else within the reader's buffers.
    std::vector<Bytes> packed;
    std::vector<Bytes> plain;
    for (unsigned i = 0; i < 120; ++i) {
        // Sizes run through (i × 7919) mod 40000: i = 0 gives an empty member and i = 6 gives 7514
        // bytes. Levels cycle through i mod 10.
        Bytes const part = PatternBytes((i * 7919u) % 40000, i);
        plain.push_back(part);
        packed.push_back(GzipDeflate(part, static_cast<int>(i % 10)));
        // After members 40 and 90 comes a member of ours of 2 MiB + i bytes, so both kinds of
        // member follow each other in the same file.
        if (i == 40 || i == 90) {
            Bytes const ours = PatternBytes((2u << 20) + i, i);
            plain.push_back(ours);
            packed.push_back(Compress(L"ours.bin", ours));
        }
    }
    Bytes const file = Concatenate(packed);
    Bytes const data = Concatenate(plain);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_gzip, file, reader), S_OK);
    CExtractRun const run = ExtractToMemory(reader, {});
    ASSERT_EQ(run.result, S_OK);
    EXPECT_EQ(run.items.at(0).result, 0);
    EXPECT_TRUE(run.items.at(0).data == data);
    HRESULT failure = S_OK;
    // The item stream, read in changing pieces, must give the same bytes as extraction and end
    // with S_OK.
    EXPECT_TRUE(ReadItemStream(reader, failure) == data);
    EXPECT_EQ(failure, S_OK);
}

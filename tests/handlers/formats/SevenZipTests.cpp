// The 7z handler: archives of every method bsdtar writes read by us, ours read
// by bsdtar, the method settings that are honoured or refused, updating, and
// damaged archives.
#include "handlers/formats/FormatTestSupport.h"

#include "folders/ItemProperty.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/Utf8Text.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One Unix time given to every entry, on disk and in update entries, so listed write times can be
// compared exactly.
constexpr Int64 kFixedTime = 1650000000;

struct CTreeEntry {
    std::string path;
    bool isFolder;
    Bytes data;
};

// Folders come before their contents. The empty file has no data, so its method is never checked.
std::vector<CTreeEntry> MakeTree()
{
    return {
        { "docs", true, {} },
        { "docs/readme.txt", false, TextBytes("hello 7z\n") },
        { "docs/empty", true, {} },
        { "data.bin", false, PatternBytes(150000) },
        { "zero.txt", false, {} },
        { "中文.txt", false, TextBytes("汉字") },
    };
}

// Same conversion as for listed paths: UTF-8 to wide text and '/' to '\\'.
std::wstring WidePath(std::string const& path)
{
    std::wstring wide = Utf8ToWide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// Writes every entry first and sets the times in a second pass. Creating files inside a folder
// changes the folder's time, so setting it earlier would not last.
void WriteTree(fs::path const& root, std::vector<CTreeEntry> const& tree)
{
    for (auto const& entry : tree) {
        if (entry.isFolder)
            fs::create_directories(root / entry.path);
        else
            WriteFileBytes(root / entry.path, entry.data);
    }
    for (auto const& entry : tree) {
        // from_sys (C++20) maps the fixed system time onto the file clock.
        auto const time = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kFixedTime)));
        fs::last_write_time(root / entry.path, time);
    }
}

std::vector<CUpdateEntry> UpdateEntriesFor(std::vector<CTreeEntry> const& tree)
{
    std::vector<CUpdateEntry> entries;
    for (auto const& entry : tree) {
        CUpdateEntry update = NewFileEntry(WidePath(entry.path), entry.data, FileTimeFromUnixSeconds(kFixedTime),
                                           entry.isFolder ? kAttributeFolder : kAttributeNormal);
        // isFolder is set as well as the folder attribute, so the writer sees the entry as a
        // folder both ways.
        update.isFolder = entry.isFolder;
        entries.push_back(update);
    }
    return entries;
}

// Lists the archive, extracts and tests every item, and checks each tree entry's kind, size, data,
// method and write time. label only names the case in failure messages.
void ExpectArchiveHoldsTree(IArchiveReader* reader, std::vector<CTreeEntry> const& tree, std::wstring const& method,
                            std::string const& label)
{
    auto const items = ListItems(reader);
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK) << label;
    EXPECT_EQ(run.protocolErrors, 0) << label;
    for (auto const& entry : tree) {
        int const index = FindItem(items, WidePath(entry.path));
        ASSERT_GE(index, 0) << label << ": " << entry.path;
        EXPECT_EQ(items[index].isFolder, entry.isFolder) << label << ": " << entry.path;
        if (entry.isFolder)
            continue;
        EXPECT_EQ(items[index].size, entry.data.size()) << label << ": " << entry.path;
        EXPECT_EQ(run.items.at(index).result, 0) << label << ": " << entry.path;
        EXPECT_TRUE(run.items.at(index).data == entry.data) << label << ": " << entry.path;
        // An empty file has no stream in 7z, so it has no method to compare.
        if (!entry.data.empty()) {
            EXPECT_EQ(items[index].method, method) << label << ": " << entry.path;
        }
        ASSERT_TRUE(items[index].writeTime) << label;
        // Compared as 64-bit file time values, so the whole second must survive writing and
        // reading.
        EXPECT_EQ(FileTimeToUInt64(*items[index].writeTime), FileTimeToUInt64(FileTimeFromUnixSeconds(kFixedTime)))
            << label << ": " << entry.path;
    }
    CExtractRun const tested = ExtractToMemory(reader, {}, true);
    ASSERT_EQ(tested.result, S_OK) << label;
    for (auto const& [index, item] : tested.items)
        EXPECT_EQ(item.result, 0) << label << " test " << index;
}

// Reads the dictionary size property of one item. The HRESULT of the call is ignored; whatever
// value the reader leaves decides the result.
std::optional<UInt64> DictionaryOfItem(IArchiveReader* reader, UInt32 index)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    reader->GetItemProperty(index, kpidDictionarySize, &value);
    auto size = PropGetNumber(value);
    // Frees whatever the reader put into the value before returning the number.
    VariantClear(&value);
    return size;
}

// Every test of this fixture skips without bsdtar, even those that only use the handler. m_7z is
// loaded again for each test.
class SevenZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ToolExists("bsdtar"))
            GTEST_SKIP() << "bsdtar missing";
    }
    CFormatLibrary m_7z { "7z" };
};

}

TEST_F(SevenZipTest, DescribesItselfToTheRegistry)
{
    ASSERT_TRUE(m_7z.Loaded());
    EXPECT_EQ(m_7z.TextProperty(kHandlerName), L"7z");
    EXPECT_EQ(m_7z.TextProperty(kHandlerExtensions), L"7z");
    // The 6-byte 7z signature that opens every archive.
    EXPECT_EQ(m_7z.BytesProperty(kHandlerStartSignature), (Bytes { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C }));
    EXPECT_TRUE(m_7z.ClassId() == MakeFormatClassId(0x05));
}

// bsdtar writes the same tree once for each of its compression options. The listed method name
// must match the case, for example "lzma1" listed as "LZMA".
TEST_F(SevenZipTest, ReadsEveryMethodBsdtarWrites)
{
    struct Case {
        std::string compression;
        std::wstring method;
    } const cases[] = {
        { "lzma1", L"LZMA" }, { "lzma2", L"LZMA2" }, { "ppmd", L"PPMD" },
        { "bzip2", L"BZip2" }, { "deflate", L"Deflate" }, { "store", L"Copy" },
    };
    auto const tree = MakeTree();
    CTestFolder folder;
    WriteTree(folder / "src", tree);
    for (auto const& c : cases) {
        // Written beside src, not inside it, so each archive does not pick up the previous one.
        // Each case overwrites theirs.7z.
        CToolResult const made = RunTool({ "bsdtar", "--format", "7zip", "--options", "7zip:compression=" + c.compression,
                                           "-cf", "../theirs.7z", "docs", "data.bin", "zero.txt", "中文.txt" },
                                         folder / "src");
        ASSERT_EQ(made.exitCode, 0) << made.errors;
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_7z, ReadFileBytes(folder / "theirs.7z"), reader), S_OK) << c.compression;
        ExpectArchiveHoldsTree(reader, tree, c.method, c.compression);
    }
}

// Property "0" picks the method of the first coder and "x" the level. The name given and the name
// listed can differ in case, as with "PPMd" listed as "PPMD".
TEST_F(SevenZipTest, BsdtarReadsWhatWeWriteWithEachMethod)
{
    struct Case {
        std::wstring method;
        std::wstring listed;
    } const cases[] = {
        { L"Copy", L"Copy" }, { L"LZMA", L"LZMA" }, { L"LZMA2", L"LZMA2" },
        { L"PPMd", L"PPMD" }, { L"BZip2", L"BZip2" }, { L"Deflate", L"Deflate" },
    };
    auto const tree = MakeTree();
    for (auto const& c : cases) {
        CComPtr<IArchiveWriter> writer = m_7z.CreateWriter();
        ASSERT_EQ(SetWriterProperties(writer, { { L"0", c.method }, { L"x", L"7" } }), S_OK);
        CUpdateRun const written = UpdateToMemory(writer, UpdateEntriesFor(tree));
        ASSERT_EQ(written.result, S_OK);
        // A fresh folder per case, so files from an earlier extraction cannot satisfy the
        // existence checks.
        CTestFolder folder;
        WriteFileBytes(folder / "ours.7z", written.archive);
        fs::create_directories(folder / "out");
        CToolResult const result = RunTool({ "bsdtar", "-xf", "../ours.7z" }, folder / "out");
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        for (auto const& entry : tree) {
            ASSERT_TRUE(fs::exists(folder / "out" / entry.path)) << entry.path;
            if (!entry.isFolder) {
                EXPECT_TRUE(ReadFileBytes(folder / "out" / entry.path) == entry.data) << entry.path;
            }
        }
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_7z, written.archive, reader), S_OK);
        ExpectArchiveHoldsTree(reader, tree, c.listed, "ours");
    }
}

// Only settings that match what the writer can produce are accepted. For example, x=9 must give a
// 64 MiB dictionary (64u << 20 = 67108864), and 0d=4194304B is 4u << 20. Settings with no level
// and no dictionary carry 8 MiB. A refused set returns E_INVALIDARG from SetWriterProperties
// itself.
TEST_F(SevenZipTest, HonoursOrRefusesMethodSettings)
{
    struct Case {
        const char* why;
        std::vector<std::pair<std::wstring, std::wstring>> properties;
        HRESULT expected;
        std::optional<UInt64> dictionary; // what the written archive must carry
    } const cases[] = {
        { "a level alone", { { L"x", L"9" } }, S_OK, 64u << 20 },
        { "dictionary picks the level", { { L"x", L"5" }, { L"0", L"LZMA" }, { L"0d", L"4194304B" } }, S_OK, 4u << 20 },
        { "dictionary and word size of level 9", { { L"x", L"9" }, { L"0", L"LZMA" }, { L"0d", L"64m" }, { L"0fb", L"64" } },
          S_OK, 64u << 20 },
        { "no level writes a 64 KiB dictionary", { { L"0", L"LZMA" }, { L"0d", L"65536B" } }, E_INVALIDARG, std::nullopt },
        { "4 MiB with word size 32 exists at no level", { { L"x", L"5" }, { L"0", L"LZMA" }, { L"0d", L"4194304B" }, { L"0fb", L"32" } },
          E_INVALIDARG, std::nullopt },
        { "PPMd with its only model", { { L"0", L"PPMd" }, { L"0mem", L"16777216B" }, { L"0o", L"6" } }, S_OK, 16u << 20 },
        { "PPMd with another memory size", { { L"0", L"PPMd" }, { L"0mem", L"201326592B" } }, E_INVALIDARG, std::nullopt },
        { "PPMd with another order", { { L"0", L"PPMd" }, { L"0o", L"8" } }, E_INVALIDARG, std::nullopt },
        { "BZip2 block size", { { L"0", L"BZip2" }, { L"0d", L"921600B" } }, S_OK, std::nullopt },
        { "BZip2 cannot store", { { L"0", L"BZip2" }, { L"x", L"0" } }, E_INVALIDARG, std::nullopt },
        { "solid is all libarchive writes", { { L"s", L"on" } }, S_OK, 8u << 20 },
        { "non-solid", { { L"s", L"off" } }, E_INVALIDARG, std::nullopt },
        { "no header encryption", { { L"he", L"off" } }, S_OK, 8u << 20 },
        { "header encryption", { { L"he", L"on" } }, E_INVALIDARG, std::nullopt },
        { "encryption", { { L"em", L"AES256" } }, E_INVALIDARG, std::nullopt },
        { "Deflate64", { { L"0", L"Gemb64" } }, E_INVALIDARG, std::nullopt },
        { "unknown name", { { L"qq", L"1" } }, E_INVALIDARG, std::nullopt },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveWriter> writer = m_7z.CreateWriter();
        ASSERT_EQ(SetWriterProperties(writer, c.properties), c.expected) << c.why;
        // Refused settings are never written; only accepted ones are checked in an archive.
        if (c.expected != S_OK)
            continue;
        // One 20000-byte file, so the dictionary property of item 0 can be read back.
        CUpdateRun const written = UpdateToMemory(writer, { NewFileEntry(L"a.bin", PatternBytes(20000)) });
        ASSERT_EQ(written.result, S_OK) << c.why;
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_7z, written.archive, reader), S_OK) << c.why;
        EXPECT_EQ(DictionaryOfItem(reader, 0), c.dictionary) << c.why;
        CExtractRun const run = ExtractToMemory(reader);
        EXPECT_TRUE(run.items.at(0).data == PatternBytes(20000)) << c.why;
    }
}

TEST_F(SevenZipTest, UpdateKeepsRenamesAndAddsItems)
{
    auto const tree = MakeTree();
    CTestFolder folder;
    WriteTree(folder / "src", tree);
    ASSERT_EQ(RunTool({ "bsdtar", "--format", "7zip", "-cf", "../old.7z", "docs", "data.bin" }, folder / "src").exitCode, 0);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_7z, ReadFileBytes(folder / "old.7z"), reader), S_OK);
    auto const items = ListItems(reader);
    int const readme = FindItem(items, L"docs\\readme.txt");
    int const data = FindItem(items, L"data.bin");
    ASSERT_GE(readme, 0);
    ASSERT_GE(data, 0);

    // Out of archive order on purpose: the kept items are read in a second pass.
    std::vector<CUpdateEntry> entries;
    CUpdateEntry keep;
    keep.newData = keep.newProperties = false;
    // The higher of the two indices is kept first and the lower one renamed second, so the entries
    // run against archive order.
    keep.archiveIndex = static_cast<UInt32>(std::max(readme, data));
    entries.push_back(keep);
    CUpdateEntry rename;
    rename.newData = false;
    rename.newProperties = true;
    rename.archiveIndex = static_cast<UInt32>(std::min(readme, data));
    rename.path = L"renamed.bin";
    entries.push_back(rename);
    entries.push_back(NewFileEntry(L"added.txt", TextBytes("added"), FileTimeFromUnixSeconds(kFixedTime)));

    CComPtr<IArchiveWriter> writer;
    // The writer comes from the open reader, which is also passed to the update as the source of
    // kept data.
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    CUpdateRun const updated = UpdateToMemory(writer, entries, reader);
    ASSERT_EQ(updated.result, S_OK);
    // Three entries, three item results, each 0.
    EXPECT_EQ(updated.results, (std::vector<Int32>(3, 0)));

    WriteFileBytes(folder / "new.7z", updated.archive);
    fs::create_directories(folder / "out");
    ASSERT_EQ(RunTool({ "bsdtar", "-xf", "../new.7z" }, folder / "out").exitCode, 0);
    // first is the file at the higher index, which was kept under its path; second is the lower
    // one, now renamed.
    Bytes const first = ReadFileBytes(folder / "src" / (readme > data ? "docs/readme.txt" : "data.bin"));
    Bytes const second = ReadFileBytes(folder / "src" / (readme > data ? "data.bin" : "docs/readme.txt"));
    std::string const keptPath = readme > data ? "docs/readme.txt" : "data.bin";
    EXPECT_TRUE(ReadFileBytes(folder / "out" / keptPath) == first);
    EXPECT_TRUE(ReadFileBytes(folder / "out" / "renamed.bin") == second);
    EXPECT_TRUE(ReadFileBytes(folder / "out" / "added.txt") == TextBytes("added"));
}

TEST_F(SevenZipTest, DamagedArchivesNeverPassAsGood)
{
    CComPtr<IArchiveWriter> writer = m_7z.CreateWriter();
    ASSERT_EQ(SetWriterProperties(writer, { { L"0", L"LZMA2" } }), S_OK);
    CUpdateRun const written = UpdateToMemory(writer, { NewFileEntry(L"a.bin", PatternBytes(60000)),
                                                        NewFileEntry(L"b.bin", PatternBytes(30000, 9)) });
    ASSERT_EQ(written.result, S_OK);
    Bytes const good = written.archive;
    Bytes packedFlip = good;
    // 32 is the start header size (6 + 2 + 4 + 8 + 8 + 4 bytes, as SevenZipAround builds it), so
    // this lands 2000 bytes into the packed data.
    packedFlip[32 + 2000] ^= 0x20; // inside the packed data
    Bytes headerFlip = good;
    // The header sits at the end of the archive, after the packed streams.
    headerFlip[good.size() - 10] ^= 0x01; // inside the header
    Bytes startFlip = good;
    startFlip[14] ^= 0x01; // the start header's next-header offset

    // Only damage to the packed data may still open; the test pass must then flag at least one
    // item.
    struct Case {
        const char* name;
        Bytes archive;
        bool mayOpen;
    } const cases[] = {
        { "packed data", packedFlip, true },
        { "header", headerFlip, false },
        { "start header", startFlip, false },
        { "cut short", Bytes(good.begin(), good.begin() + good.size() / 2), false },
        { "signature only", Bytes(good.begin(), good.begin() + 6), false },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        HRESULT const opened = OpenBytes(m_7z, c.archive, reader);
        if (opened != S_OK) {
            // A refusal must be a failure code or S_FALSE, never another success code.
            EXPECT_TRUE(FAILED(opened) || opened == S_FALSE) << c.name;
            continue;
        }
        ASSERT_TRUE(c.mayOpen) << c.name;
        CExtractRun const run = ExtractToMemory(reader, {}, true);
        ASSERT_EQ(run.result, S_OK) << c.name;
        bool anyBad = false;
        for (auto const& [index, item] : run.items)
            anyBad = anyBad || item.result != 0;
        EXPECT_TRUE(anyBad) << c.name;
    }
    CComPtr<IArchiveReader> reader;
    EXPECT_EQ(OpenBytes(m_7z, TextBytes("not a 7z archive at all"), reader), S_FALSE);
}

namespace {

// Little-endian: the low byte goes first. For example, 0x1234 written as 2 bytes gives 34 12.
void PutLittle(Bytes& out, UInt64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
}

// The signature and start header (with both CRCs) around packed streams and a
// header.
Bytes SevenZipAround(Bytes const& packed, Bytes const& header)
{
    // The start header: the next header offset is packed.size(), since the header follows the
    // packed streams directly. Then come its size and its CRC.
    Bytes start;
    PutLittle(start, packed.size(), 8);
    PutLittle(start, header.size(), 8);
    PutLittle(start, UpdateCrc32(0, header.data(), header.size()), 4);
    Bytes archive = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04 };
    // The CRC over the 20-byte start header comes before that header.
    PutLittle(archive, UpdateCrc32(0, start.data(), start.size()), 4);
    archive.insert(archive.end(), start.begin(), start.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.insert(archive.end(), header.begin(), header.end());
    return archive;
}

// A 7z archive built byte by byte (7z format description): one packed stream
// of 16 bytes behind a folder whose only coder is AES-256 (06 F1 07 01), and
// one file "a.txt". With `encodedHeader` the header itself is described as such
// an AES-packed stream instead.
Bytes EncryptedSevenZip(bool encodedHeader)
{
    Bytes const packed(16, 0x5A);
    Bytes aesCoder = { 0x24, 0x06, 0xF1, 0x07, 0x01, 0x12, 0x53, 0x0F }; // id, props: cycles 19, a 16-byte IV
    aesCoder.insert(aesCoder.end(), 16, 0x11);
    Bytes streams = { 0x06, 0x00, 0x01, 0x09, 0x10, 0x00, // pack info: one stream of 16 bytes at 0
                      0x07, 0x0B, 0x01, 0x00, 0x01 };      // unpack info: one folder, one coder
    streams.insert(streams.end(), aesCoder.begin(), aesCoder.end());
    // Unpacked size 16, end of the unpack info; a CRC for the one stream (libarchive
    // wants one); end of the sub-streams info; end of the streams info.
    Bytes const tail = { 0x0C, 0x10, 0x00, 0x08, 0x0A, 0x01, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00 };
    streams.insert(streams.end(), tail.begin(), tail.end());

    Bytes header;
    if (encodedHeader) {
        header.push_back(0x17);
        header.insert(header.end(), streams.begin(), streams.end());
    } else {
        header = { 0x01, 0x04 };
        header.insert(header.end(), streams.begin(), streams.end());
        Bytes const files = { 0x05, 0x01, 0x11, 0x0D, 0x00, 'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0, 0, 0x00, 0x00 };
        header.insert(header.end(), files.begin(), files.end());
    }
    // Both forms share the same packed bytes; only the header differs.
    return SevenZipAround(packed, header);
}

}

TEST_F(SevenZipTest, EncryptedItemsAreReportedAsEncryptedNotAsCorrupt)
{
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_7z, EncryptedSevenZip(false), reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, L"a.txt");
    EXPECT_TRUE(items[0].encrypted);
    EXPECT_EQ(items[0].method, L"7zAES");
    // Both extraction and the test pass keep the overall result S_OK, and the item reports a data
    // error with no data.
    for (bool test : { false, true }) {
        CExtractRun const run = ExtractToMemory(reader, {}, test);
        ASSERT_EQ(run.result, S_OK);
        EXPECT_EQ(run.items.at(0).result, static_cast<Int32>(ItemResult::DataError));
        EXPECT_TRUE(run.items.at(0).data.empty());
    }
    // An encrypted header cannot be listed at all: the archive is refused as
    // unsupported, which is not "not a 7z archive".
    CComPtr<IArchiveReader> hidden;
    HRESULT const opened = OpenBytes(m_7z, EncryptedSevenZip(true), hidden);
    EXPECT_TRUE(FAILED(opened));
    EXPECT_NE(opened, HRESULT_FROM_WIN32(13)) << "reported as a damaged archive";
}

// A header (found by fuzzing) whose CRCs are right but whose LZMA2 coder
// claims properties of about 6 EiB: opening must refuse it without anyone
// trying to allocate that much.
TEST_F(SevenZipTest, HeaderClaimingHugeCoderPropertiesIsRefused)
{
    Bytes const archive = {
        0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x2D, 0xCF, 0x09, 0xD1, 0xC7, 0x8D, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0x11, 0xF9, 0xBA, 0xF3,
        0xE0, 0x01, 0x31, 0x00, 0x0E, 0x5D, 0x00, 0x34, 0x19, 0x49, 0xEE, 0x8D, 0xDD, 0x17, 0x24, 0x4E,
        0xDD, 0xFB, 0xA3, 0xA0, 0x00, 0x00, 0xE0, 0x00, 0xB3, 0x00, 0x6F, 0x5D, 0x00, 0x00, 0x81, 0x33,
        0x07, 0xAE, 0x0F, 0xCF, 0x5D, 0x2F, 0x0C, 0x07, 0xC8, 0x43, 0x7F, 0x41, 0x88, 0x9B, 0x83, 0xE5,
        0x34, 0x78, 0xB6, 0x5D, 0xB7, 0xE8, 0x0A, 0x8C, 0x7A, 0x73, 0x91, 0x85, 0xF8, 0xAF, 0x7D, 0x11,
        0xBD, 0x3F, 0xEA, 0x24, 0xAE, 0x43, 0xCD, 0xAF, 0x7D, 0x11, 0x5F, 0x9F, 0xDE, 0xE5, 0x68, 0x2B,
        0x8B, 0x12, 0xE6, 0x54, 0xD7, 0x49, 0xB0, 0xBB, 0x56, 0x7F, 0x29, 0x13, 0xEB, 0x74, 0xE0, 0x19,
        0x20, 0x35, 0x1E, 0x6D, 0x69, 0x05, 0xF7, 0xC9, 0x2C, 0x18, 0x0E, 0x8B, 0x12, 0xE6, 0x54, 0xD7,
        0x49, 0xB0, 0xBB, 0x56, 0x7F, 0x29, 0x13, 0xEB, 0x74, 0xE0, 0x19, 0x20, 0x35, 0x1E, 0x6D, 0x69,
        0x05, 0xF7, 0xC9, 0x2C, 0x18, 0x0E, 0xCF, 0xDE, 0x80, 0x00, 0x00, 0x00, 0x00, 0x17, 0x06, 0x16,
        0x01, 0x09, 0x77, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x21, 0x21, 0xFF, 0xE9, 0xF3, 0x75, 0xB4,
        0x0A, 0x01, 0x60, 0x58, 0xCA, 0x49, 0x00, 0x00,
    };
    CComPtr<IArchiveReader> reader;
    // Any failure code or S_FALSE is accepted; only a successful open fails the test.
    HRESULT const opened = OpenBytes(m_7z, archive, reader);
    EXPECT_TRUE(FAILED(opened) || opened == S_FALSE) << std::hex << opened;
}

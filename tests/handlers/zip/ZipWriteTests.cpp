// Archives written by Zip.so: read back by ourselves and accepted by peer
// tools (unzip, Python's zipfile, bsdtar) for every method and encryption.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/zip/ZipCentralDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ZipTest;

namespace {

// argv[1] is the archive, argv[2] the folder to extract into and an optional argv[3] the password;
// testzip returns the first bad member's name or None, and exiting with a message gives a non-zero
// status.
constexpr const char* kPythonExtract = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    if len(sys.argv) > 3:
        archive.setpassword(sys.argv[3].encode())
    bad = archive.testzip()
    if bad is not None:
        sys.exit('bad item ' + bad)
    archive.extractall(sys.argv[2])
)";

// Items of a corpus as new items of an update list.
std::vector<CUpdateItem> CorpusItems(CCorpus const& corpus)
{
    // Corpus paths are turned into program paths ('\', wide text) for the update list.
    std::vector<CUpdateItem> items;
    for (auto const& [path, data] : corpus.files)
        items.push_back(CUpdateItem::File(ProgramPath(path), data));
    return items;
}

// Checks only that each corpus file is present with its bytes; extra files in the folder are not
// looked at.
void ExpectFolderHoldsCorpus(std::filesystem::path const& folder, CCorpus const& corpus)
{
    for (auto const& [path, data] : corpus.files) {
        auto const file = folder / path;
        ASSERT_TRUE(std::filesystem::exists(file)) << path;
        EXPECT_TRUE(ReadFileBytes(file) == data) << path;
    }
}

// One way of writing: the method and level go to the "m" and "x" properties and encryption to
// "em"; the three Reads flags say which peer tools can read the result.
struct CMethodCase {
    const char* name;
    const wchar_t* method;
    UInt32 level;
    const wchar_t* encryption; // null: none
    bool unzipReads;           // Info-ZIP unzip knows method and encryption
    bool pythonReads;
    bool bsdtarReads;
    const wchar_t* methodText; // property 22 of a compressible item
};

// The AES cases skip unzip and Python, which do not read AES items, and the Deflate64 cases skip
// Python and bsdtar.
std::vector<CMethodCase> const kMethodCases = {
    { "Store", L"Copy", 0, nullptr, true, true, true, L"Store" },
    { "DeflateFastest", L"Gemb", 1, nullptr, true, true, true, L"Deflate" },
    { "DeflateNormal", L"Gemb", 5, nullptr, true, true, true, L"Deflate" },
    { "DeflateBest", L"Gemb", 9, nullptr, true, true, true, L"Deflate" },
    { "Deflate64", L"Gemb64", 5, nullptr, true, false, false, L"Deflate64" },
    { "BZip2", L"BZip2", 5, nullptr, true, true, true, L"BZip2" },
    { "DeflateZipCrypto", L"Gemb", 5, L"ZIPCRYPTO", true, true, true, L"ZipCrypto Deflate" },
    { "Deflate64ZipCrypto", L"Gemb64", 5, L"ZIPCRYPTO", true, false, false, L"ZipCrypto Deflate64" },
    { "DeflateAes256", L"Gemb", 5, L"AES256", false, false, true, L"AES-256 Deflate" },
    { "StoreAes128", L"Copy", 0, L"AES128", false, false, true, L"AES-128 Store" },
    { "BZip2Aes256", L"BZip2", 5, L"AES256", false, false, false, L"AES-256 BZip2" },
};

class WrittenArchive : public testing::TestWithParam<CMethodCase> { };

TEST_P(WrittenArchive, IsReadBackAndAcceptedByPeers)
{
    CMethodCase const& method = GetParam();
    CTestFolder temp;
    CCorpus const corpus = WriteCorpus(temp / "source", false);
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    callback->items = CorpusItems(corpus);
    std::string const password = "p4ss word";
    if (method.encryption)
        callback->password = ProgramPath(password);
    std::vector<std::pair<std::wstring, PROPVARIANT>> properties = { { L"x", PropNumber(method.level) },
        { L"m", PropText(method.method) } };
    if (method.encryption)
        properties.emplace_back(L"em", PropText(method.encryption));
    auto const archive = temp / "ours.zip";
    ASSERT_EQ(WriteZip(archive, *callback, properties), S_OK);
    EXPECT_EQ(callback->results.size(), corpus.files.size());
    // With encryption the password must be asked for exactly once; without it, the value is
    // compared with itself, so any count passes.
    EXPECT_EQ(callback->passwordRequests, method.encryption ? 1 : callback->passwordRequests);

    std::optional<std::wstring> ourPassword;
    if (method.encryption)
        ourPassword = ProgramPath(password);
    ExpectHoldsCorpus(archive, corpus, ourPassword);
    {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
        // A text file is picked because it compresses, so its reported method should be the one
        // that was asked for.
        auto const text = FindItem(reader, ProgramPath("data/deep/more/text.log"));
        ASSERT_TRUE(text);
        EXPECT_EQ(GetString(reader, *text, kpidMethod), method.methodText);
        EXPECT_EQ(GetBool(reader, *text, kpidEncrypted), method.encryption != nullptr);
    }

    // Each peer check runs only when the case says the tool can read the archive and the tool is
    // installed; otherwise it is skipped.
    if (method.unzipReads && HaveTool("unzip")) {
        // -o overwrites files without asking, so unzip never waits for input.
        std::vector<std::string> arguments = { "unzip", "-q", "-o" };
        if (method.encryption)
            arguments.insert(arguments.end(), { "-P", password });
        arguments.insert(arguments.end(), { archive.string(), "-d", (temp / "unzip").string() });
        auto const run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectFolderHoldsCorpus(temp / "unzip", corpus);
    }
    if (method.pythonReads && HaveTool("python3")) {
        std::vector<std::string> arguments = { "python3", "-c", kPythonExtract, archive.string(), (temp / "python").string() };
        if (method.encryption)
            arguments.push_back(password);
        auto const run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectFolderHoldsCorpus(temp / "python", corpus);
    }
    if (method.bsdtarReads && HaveTool("bsdtar")) {
        // The bsdtar -C folder must already exist; unzip -d and Python's extractall make their
        // own.
        std::filesystem::create_directories(temp / "bsdtar");
        std::vector<std::string> arguments = { "bsdtar", "-xf", archive.string(), "-C", (temp / "bsdtar").string() };
        if (method.encryption)
            arguments.insert(arguments.end(), { "--passphrase", password });
        auto const run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectFolderHoldsCorpus(temp / "bsdtar", corpus);
    }
}

// Each instance is named after its case, for example
// WrittenArchive.IsReadBackAndAcceptedByPeers/Store.
INSTANTIATE_TEST_SUITE_P(Methods, WrittenArchive, testing::ValuesIn(kMethodCases),
                         [](testing::TestParamInfo<CMethodCase> const& test) { return std::string(test.param.name); });

}

TEST(WrittenArchive, NamesTimesAndAttributesRoundTrip)
{
    CTestFolder temp;
    FILETIME const written = UInt64ToFileTime(133500000001234567ull); // odd 100-ns units on purpose
    FILETIME const created = UInt64ToFileTime(133400000007654321ull);
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    CUpdateItem script = CUpdateItem::File(L"bin\\run.sh", ToBytes("#!/bin/sh\n"));
    // The low word holds Windows attributes (0x80 normal, 0x10 folder, 0x1 read-only) and the high
    // 16 bits hold a Unix mode: 0100755 is a regular file with mode 755.
    script.attributes = 0x80u | (0100755u << 16);
    script.writeTime = written;
    script.creationTime = created;
    CUpdateItem folder = CUpdateItem::Folder(L"文件夹\\子");
    folder.attributes = 0x10u | (040700u << 16);
    folder.writeTime = written;
    CUpdateItem readOnly = CUpdateItem::File(L"文件夹\\子\\只读.txt", MakeText(2000));
    readOnly.attributes = 0x1u | (0100444u << 16);
    readOnly.writeTime = written;
    callback->items = { script, folder, readOnly };
    auto const archive = temp / "names.zip";
    ASSERT_EQ(WriteZip(archive, *callback), S_OK);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    UInt32 count = 0;
    reader->GetItemCount(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(GetString(reader, 0, kpidPath), L"bin\\run.sh");
    EXPECT_EQ(GetString(reader, 1, kpidPath), L"文件夹\\子");
    EXPECT_EQ(GetBool(reader, 1, kpidIsFolder), true);
    EXPECT_EQ(GetString(reader, 2, kpidPath), L"文件夹\\子\\只读.txt");
    // Full FILETIME precision, which is what the writer announces.
    UInt32 precision = 99;
    CComPtr<IArchiveWriter> writer;
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    ASSERT_EQ(writer->GetTimePrecision(&precision), S_OK);
    EXPECT_EQ(precision, static_cast<UInt32>(TimePrecision::FileTime));
    EXPECT_EQ(FileTimeToUInt64(*GetTime(reader, 0, kpidWriteTime)), FileTimeToUInt64(written));
    EXPECT_EQ(FileTimeToUInt64(*GetTime(reader, 0, kpidCreationTime)), FileTimeToUInt64(created));
    EXPECT_EQ(GetNumber(reader, 0, kpidAttributes), 0x80u | (0100755u << 16));
    EXPECT_EQ(GetNumber(reader, 1, kpidAttributes), 0x10u | (040700u << 16));
    EXPECT_EQ(GetNumber(reader, 2, kpidAttributes), 0x1u | (0100444u << 16));

    // unzip restores the permissions and, from the extended timestamp, the time.
    if (HaveTool("unzip")) {
        auto const run = RunTool({ "unzip", "-q", archive.string(), "-d", (temp / "out").string() });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        struct stat info {};
        ASSERT_EQ(stat((temp / "out/bin/run.sh").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        // st_mtime has whole seconds since the Unix epoch, so the written time is cut to seconds
        // in the same way before comparing.
        EXPECT_EQ(UInt64(info.st_mtime), (FileTimeToUInt64(written) - kFileTimeUnixEpoch) / kFileTimeTicksPerSecond);
        EXPECT_TRUE(std::filesystem::exists(temp / "out/文件夹/子/只读.txt"));
    }
}

TEST(WrittenArchive, LargeItemsStreamToAnOutputThatCannotSeek)
{
    // Beyond the in-memory limit items stream through the compressor; without
    // seeking their sizes follow the data in descriptors.
    CTestFolder temp;
    // A little over 16 MiB plus a run of 4096 equal bytes.
    Bytes big = MakeText((16u << 20) + 1000, 9);
    big.insert(big.end(), 4096, 0xAB);
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    callback->items = { CUpdateItem::File(L"small.txt", ToBytes("small")), CUpdateItem::File(L"big.txt", big) };
    // With the size unknown, the writer cannot put the sizes in the local header ahead of the
    // data.
    callback->items[1].sizeUnknown = true;
    callback->password = L"pw";
    // This output cannot seek, so headers that are already written cannot be patched.
    CComPtr<CSequentialWriteStream> output(new CSequentialWriteStream);
    std::vector<std::pair<std::wstring, PROPVARIANT>> properties = { { L"em", PropText(L"ZIPCRYPTO") }, { L"x", PropNumber(1) } };
    ASSERT_EQ(WriteArchive(ZipLibrary(), output, *callback, properties), S_OK);
    // Frees the text values in the property list once the write is done.
    ClearProperties(properties);
    auto const archive = temp / "streamed.zip";
    WriteFileBytes(archive, output->Data());
    CCorpus corpus;
    corpus.files["small.txt"] = ToBytes("small");
    corpus.files["big.txt"] = big;
    ExpectHoldsCorpus(archive, corpus, std::wstring(L"pw"));
    if (HaveTool("unzip")) {
        auto const run = RunTool({ "unzip", "-tq", "-P", "pw", archive.string() });
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}

TEST(WrittenArchive, LargeItemOnSeekableOutputGetsPatchedHeader)
{
    CTestFolder temp;
    // A little over 16 MiB of text and a 70000-byte run, so on a seekable file the header is
    // rewritten after the data.
    Bytes big = MakeText((16u << 20) + 5000, 5);
    big.insert(big.end(), 70000, 0x11);
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    // after.txt follows the big item, so reading it back also checks that the next item starts at
    // the right offset.
    callback->items = { CUpdateItem::File(L"noise.bin", big), CUpdateItem::File(L"after.txt", ToBytes("after")) };
    callback->password = L"pw";
    auto const archive = temp / "patched.zip";
    ASSERT_EQ(WriteZip(archive, *callback, { { L"em", PropText(L"AES256") }, { L"x", PropNumber(1) } }), S_OK);
    CCorpus corpus;
    corpus.files["noise.bin"] = big;
    corpus.files["after.txt"] = ToBytes("after");
    ExpectHoldsCorpus(archive, corpus, std::wstring(L"pw"));
    if (HaveTool("bsdtar")) {
        // bsdtar extracts into the test folder itself, which is where noise.bin is read back from.
        auto const run = RunTool({ "bsdtar", "-xf", archive.string(), "-C", temp.Path().string(), "--passphrase", "pw" });
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(ReadFileBytes(temp / "noise.bin") == big);
    }
}

TEST(WrittenArchive, ManyItemsUseZip64EndRecords)
{
    // More than 65535 items do not fit the end record's 16-bit counts.
    CTestFolder temp;
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    // 65600 empty files, 65 more than the end record's 16-bit counts can hold.
    for (int i = 0; i < 65600; ++i)
        callback->items.push_back(CUpdateItem::File(L"f" + std::to_wstring(i), {}));
    auto const archive = temp / "many.zip";
    ASSERT_EQ(WriteZip(archive, *callback, { { L"x", PropNumber(0) } }), S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    UInt32 count = 0;
    reader->GetItemCount(&count);
    EXPECT_EQ(count, 65600u);
    // The last index is 65599, so the count and the order both have to survive the Zip64 records.
    EXPECT_EQ(GetString(reader, 65599, kpidPath), L"f65599");
    if (HaveTool("python3")) {
        auto const run = RunTool({ "python3", "-c", "import sys,zipfile; sys.exit(len(zipfile.ZipFile(sys.argv[1]).namelist()) != 65600)", archive.string() });
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}

TEST(WrittenArchive, CentralDirectoryBeyondItsMemoryBudgetKeepsEveryHeaderInOrder)
{
    // Budgets below one header, of a few headers, and above them all: the
    // headers come out the same and in order whether they stayed in memory,
    // went to the temporary file, or were split between the two.
    std::vector<CZipWriteEntry> entries;
    std::vector<UInt8> expected;
    for (int i = 0; i < 40; ++i) {
        CZipWriteEntry entry;
        // Zero to six trailing 'x's vary the name, and so the header length, from item to item.
        entry.name = "folder/item" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x');
        entry.crc = 0x1000u + static_cast<UInt32>(i);
        entry.unpackSize = entry.packSize = static_cast<UInt64>(i) * 1000;
        // Item 4 has offset 4 << 30 = 4294967296, one past the largest 32-bit value, so from there
        // on its header needs Zip64 fields.
        entry.localOffset = static_cast<UInt64>(i) << 30; // past 4 GiB from item 4: Zip64 fields
        // The expected bytes are every header built directly, joined in item order.
        auto const header = Zip::BuildCentralHeader(entry);
        expected.insert(expected.end(), header.begin(), header.end());
        entries.push_back(entry);
    }
    struct CBudgetCase {
        std::size_t budget;
        bool spills;
    };
    // Budget 1 is below one header, 300 fits a few headers, and 1 MiB holds all 40, which is the
    // only case that does not spill.
    for (CBudgetCase const& budget : { CBudgetCase { 1, true }, CBudgetCase { 300, true }, CBudgetCase { 1 << 20, false } }) {
        SCOPED_TRACE(budget.budget);
        CZipCentralDirectory central(budget.budget);
        for (CZipWriteEntry const& entry : entries)
            ASSERT_EQ(central.Add(entry), S_OK);
        EXPECT_EQ(central.Spilled(), budget.spills);
        EXPECT_EQ(central.Count(), entries.size());
        CComPtr<CSequentialWriteStream> sink(new CSequentialWriteStream);
        CZipOutput output;
        ASSERT_EQ(output.Init(sink), S_OK);
        ASSERT_EQ(central.WriteTo(output), S_OK);
        // Flush has to come before the comparison so that bytes buffered in the output reach the
        // sink.
        ASSERT_EQ(output.Flush(), S_OK);
        EXPECT_EQ(sink->Data(), expected);
    }
}

TEST(WrittenArchive, SkippedAndAntiItemsAreLeftOut)
{
    CTestFolder temp;
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    CUpdateItem skipped = CUpdateItem::File(L"skipped.txt", ToBytes("s"));
    // A skipped item and an anti item, a deletion marker, must both be missing from the archive.
    skipped.skip = true;
    CUpdateItem anti = CUpdateItem::File(L"gone.txt", {});
    anti.anti = true;
    callback->items = { CUpdateItem::File(L"a.txt", ToBytes("a")), skipped, anti, CUpdateItem::File(L"b.txt", ToBytes("b")) };
    auto const archive = temp / "skip.zip";
    ASSERT_EQ(WriteZip(archive, *callback), S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    UInt32 count = 0;
    reader->GetItemCount(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(GetString(reader, 0, kpidPath), L"a.txt");
    EXPECT_EQ(GetString(reader, 1, kpidPath), L"b.txt");
    // No stream is asked for a deletion marker.
    EXPECT_EQ(std::count(callback->streamsGiven.begin(), callback->streamsGiven.end(), 2u), 0);
}

TEST(WrittenArchive, FullOutputFailsTheUpdate)
{
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    // Two random 3 MiB items, about 6 MiB in all, against an output that fails after 4 MiB.
    callback->items = { CUpdateItem::File(L"a.bin", MakeNoise(3u << 20)), CUpdateItem::File(L"b.bin", MakeNoise(3u << 20, 3)) };
    CComPtr<CSequentialWriteStream> output(new CSequentialWriteStream);
    HRESULT const diskFull = HRESULT_FROM_WIN32(112);
    output->FailAfter(4u << 20, diskFull);
    // The stream's failure code must come back from the update as it is.
    EXPECT_EQ(WriteArchive(ZipLibrary(), output, *callback), diskFull);
}

struct CPropertyCase {
    const char* name;
    // Text and number settings go in as separate lists and are joined into one call in that order.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> textValues; // value null: VT_EMPTY
    std::vector<std::pair<const wchar_t*, UInt32>> numberValues;
    HRESULT expected;
};

// Accepted cases mirror settings as a dialog would send them; refused ones break a rule of one
// method or name something the writer lacks.
std::vector<CPropertyCase> const kPropertyCases = {
    { "DialogZip", { { L"m", L"GEMB" }, { L"d", L"32768B" }, { L"em", L"ZIPCRYPTO" } }, { { L"x", 5 }, { L"fb", 32 } }, S_OK },
    { "DialogZip64", { { L"m", L"GEMB64" }, { L"d", L"65536B" }, { L"em", L"AES256" } }, { { L"x", 9 }, { L"fb", 257 } }, S_OK },
    { "DialogBZip2", { { L"m", L"BZip2" }, { L"d", L"921600B" } }, { { L"x", 7 } }, S_OK },
    { "StoreLevelKeepsDeflateWindow", { { L"m", L"Gemb" }, { L"d", L"32768B" } }, { { L"x", 0 } }, S_OK },
    { "MethodByNumber", {}, { { L"m", 12 }, { L"mt", 2 }, { L"cp", 437 } }, S_OK },
    { "BareLevel", { { L"x", nullptr } }, {}, S_OK },
    { "DeflateWindowIsFixed", { { L"m", L"Gemb" }, { L"d", L"64K" } }, {}, E_INVALIDARG },
    { "BZip2BlockTooLarge", { { L"m", L"BZip2" }, { L"d", L"2M" } }, {}, E_INVALIDARG },
    { "StoreHasNoDictionary", { { L"m", L"Copy" }, { L"d", L"32768B" } }, {}, E_INVALIDARG },
    { "WordSizeBeyondDeflate64", { { L"m", L"Gemb64" } }, { { L"fb", 258 } }, E_INVALIDARG },
    { "BZip2HasNoWordSize", { { L"m", L"BZip2" } }, { { L"fb", 32 } }, E_INVALIDARG },
    { "LevelTooHigh", {}, { { L"x", 10 } }, E_INVALIDARG },
    { "LzmaIsReadOnly", { { L"m", L"LZMA" } }, {}, E_INVALIDARG },
    { "NoHeaderEncryption", { { L"he", L"on" } }, {}, E_INVALIDARG },
    { "NoSolidMode", { { L"s", L"on" } }, {}, E_INVALIDARG },
    { "UnknownEncryption", { { L"em", L"ROT13" } }, {}, E_INVALIDARG },
    { "UnknownCodePage", {}, { { L"cp", 4242 } }, E_INVALIDARG },
    { "UnknownName", {}, { { L"zz", 1 } }, E_INVALIDARG },
};

class PropertySetter : public testing::TestWithParam<CPropertyCase> { };

TEST_P(PropertySetter, AcceptsWhatItHonoursAndRefusesTheRest)
{
    CComPtr<IArchiveReader> reader;
    // The setter comes from a reader that has no archive open.
    ASSERT_EQ(ZipLibrary().CreateReader(reader), S_OK);
    CComPtr<IPropertySetter> setter;
    ASSERT_EQ(reader->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())), S_OK);
    std::vector<std::wstring> names;
    std::vector<PROPVARIANT> values;
    for (auto const& [name, text] : GetParam().textValues) {
        names.push_back(name);
        values.push_back(text ? PropText(text) : PROPVARIANT {});
    }
    for (auto const& [name, number] : GetParam().numberValues) {
        names.push_back(name);
        values.push_back(PropNumber(number));
    }
    // These pointers point into `names`, which is not changed after this point, so they stay valid
    // for the call.
    std::vector<const wchar_t*> pointers;
    for (auto const& name : names)
        pointers.push_back(name.c_str());
    EXPECT_EQ(setter->SetProperties(pointers.data(), values.data(), static_cast<UInt32>(values.size())), GetParam().expected);
    // Frees the text values; empty and number values hold nothing to free.
    for (auto& value : values)
        VariantClear(&value);
}

INSTANTIATE_TEST_SUITE_P(Settings, PropertySetter, testing::ValuesIn(kPropertyCases),
                         [](testing::TestParamInfo<CPropertyCase> const& test) { return std::string(test.param.name); });

TEST(WrittenArchive, Deflate64FarMatchesReachUnzipAndDamageIsCaught)
{
    // A 40 KiB random block repeated (matches beyond Deflate's 32 KiB window),
    // a long run of one byte (matches far beyond 258 bytes), then text.
    Bytes data;
    Bytes const block = MakeNoise(40u << 10, 11);
    // The second and third copies repeat the first 40 KiB back, beyond Deflate's 32 KiB window but
    // within Deflate64's.
    for (int i = 0; i < 3; ++i)
        data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), 300000, 'z');
    Bytes const text = MakeText(100000, 12);
    data.insert(data.end(), text.begin(), text.end());
    CTestFolder temp;
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    callback->items = { CUpdateItem::File(L"far.bin", data) };
    auto const archive = temp / "far.zip";
    ASSERT_EQ(WriteZip(archive, *callback, { { L"m", PropText(L"Gemb64") }, { L"x", PropNumber(9) } }), S_OK);
    Bytes stored = ReadFileBytes(archive);
    // Far matches pay off only if the encoder found them.
    EXPECT_LT(stored.size(), block.size() + text.size() / 2);
    CCorpus corpus;
    corpus.files["far.bin"] = data;
    ExpectHoldsCorpus(archive, corpus);
    if (HaveTool("unzip")) {
        auto const run = RunTool({ "unzip", "-q", archive.string(), "-d", (temp / "out").string() });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(ReadFileBytes(temp / "out/far.bin") == data);
    }
    // Damage the stream in the middle of the stored data.
    std::size_t const dataStart = 30 + 7 + (stored[28] | (stored[29] << 8));
    stored[dataStart + 200] ^= 0x5A;
    stored[dataStart + 201] ^= 0xA5;
    CComPtr<IArchiveReader> reader;
    // The damaged bytes are opened from memory; the headers are intact, so opening still succeeds.
    ASSERT_EQ(OpenReader(ZipLibrary(), MemoryStream(stored), reader), S_OK);
    CComPtr<CMemoryExtractCallback> extract(new CMemoryExtractCallback);
    // The call as a whole succeeds; the damage shows in the item's own result.
    ASSERT_EQ(ExtractAll(reader, true, *extract), S_OK);
    Int32 const result = extract->items[0].result;
    // Either result is accepted: the damage may break the compressed stream or only change the
    // output, which the CRC check then catches.
    EXPECT_TRUE(result == static_cast<Int32>(ItemResult::DataError) || result == static_cast<Int32>(ItemResult::CrcError)) << result;
}

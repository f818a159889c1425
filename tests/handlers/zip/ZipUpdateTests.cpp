// Updating an open archive: kept items are copied raw, renamed items keep
// their data under new headers, deleted items are simply not listed.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ZipTest;

namespace {

// Reads the four bytes at `at` as a little-endian number, the byte order zip headers use; the
// caller keeps at + 4 within the data.
UInt32 Get32(Bytes const& data, std::size_t at)
{
    return UInt32(data[at]) | (UInt32(data[at + 1]) << 8) | (UInt32(data[at + 2]) << 16) | (UInt32(data[at + 3]) << 24);
}

// Every local header with its stored data, walking the archive from the start
// (our archives of in-memory items carry their sizes in the local header).
std::vector<Bytes> LocalRecords(Bytes const& archive)
{
    std::vector<Bytes> records;
    std::size_t at = 0;
    // The walk needs the 30 bytes of a fixed local header and stops at the first record without
    // the local file header signature, which is where the central directory starts in these
    // archives.
    while (at + 30 <= archive.size() && Get32(archive, at) == 0x04034b50) {
        // Name length sits at offsets 26 and 27 and extra-field length at 28 and 29, both
        // little-endian.
        std::size_t const nameLength = archive[at + 26] | (archive[at + 27] << 8);
        std::size_t const extraLength = archive[at + 28] | (archive[at + 29] << 8);
        // Offset 18 holds the packed size, so a record runs from its signature through its packed
        // data; for example, name "a.txt" (5), no extra and 1 packed byte give 30 + 5 + 0 + 1 = 36
        // bytes.
        std::size_t const end = at + 30 + nameLength + extraLength + Get32(archive, at + 18);
        // Each record is copied out whole so two archives can be compared record by record with
        // ==.
        records.emplace_back(archive.begin() + static_cast<std::ptrdiff_t>(at), archive.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return records;
}

// With an empty needle, std::search returns the start, so this is true for any non-empty haystack.
bool Contains(Bytes const& haystack, Bytes const& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Holds the reader after the update so the kept items' source stays open, plus both archives'
// bytes for comparison.
struct CUpdateRun {
    CComPtr<IArchiveReader> reader;
    Bytes oldArchive;
    Bytes newArchive;
};

// Writes `initial`, opens it, and writes the update list through the writer
// queried from that reader, as the engine does.
void RunUpdate(CTestFolder& temp, std::vector<CUpdateItem> initial, std::vector<CUpdateItem> update, CUpdateRun& run,
               std::optional<std::wstring> password = {})
{
    // The first callback writes the starting archive, with encryption only if a password is passed
    // in.
    CComPtr<CMemoryUpdateCallback> first(new CMemoryUpdateCallback);
    first->items = std::move(initial);
    first->password = password;
    auto const oldPath = temp / "old.zip";
    // The em property is passed on every run, but only runs given a password have anything to
    // encrypt with.
    ASSERT_EQ(WriteZip(oldPath, *first, { { L"em", PropText(L"ZIPCRYPTO") } }), S_OK);
    run.oldArchive = ReadFileBytes(oldPath);
    // This reader is the source for Keep and Rename items, which name items by their index in the
    // old archive.
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(oldPath), run.reader), S_OK);
    CComPtr<IArchiveWriter> writer;
    // The writer comes from the open reader, so it can copy the old items without building them
    // again.
    ASSERT_EQ(run.reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    CComPtr<CMemoryUpdateCallback> second(new CMemoryUpdateCallback);
    second->items = std::move(update);
    // The second callback reaches the old items through this reader.
    second->reader = run.reader;
    auto const newPath = temp / "new.zip";
    auto output = CreateFileStream(newPath);
    // Any failed ASSERT here returns from this helper at once, leaving `run` partly filled; the
    // calling test then fails at its own checks.
    ASSERT_EQ(WriteArchive(ZipLibrary(), output, *second, {}, writer), S_OK);
    // The test's reference to the output stream is dropped before the file is read back.
    output.Release();
    run.newArchive = ReadFileBytes(newPath);
}

}

// Every kept item should come out byte for byte as it was stored, not recompressed.
TEST(Update, AddingOneFileCopiesEveryOtherItemRaw)
{
    CTestFolder temp;
    std::vector<CUpdateItem> initial;
    // Text sizes grow by 37 bytes per item with a distinct seed each, so no two items are
    // identical.
    for (int i = 0; i < 300; ++i)
        initial.push_back(CUpdateItem::File(L"item" + std::to_wstring(i) + L".txt", MakeText(3000 + i * 37, static_cast<unsigned>(i))));
    std::vector<CUpdateItem> update;
    // Keep(i) refers to old item i; the added file goes after all 300.
    for (UInt32 i = 0; i < 300; ++i)
        update.push_back(CUpdateItem::Keep(i));
    update.push_back(CUpdateItem::File(L"added.bin", MakeNoise(5000)));
    CUpdateRun run;
    RunUpdate(temp, initial, update, run);

    // Each old local header and its stored bytes appear unchanged in the new archive.
    auto const oldRecords = LocalRecords(run.oldArchive);
    ASSERT_EQ(oldRecords.size(), 300u);
    auto const newRecords = LocalRecords(run.newArchive);
    ASSERT_EQ(newRecords.size(), 301u);
    // Kept items come first and in their old order, so record i of the new archive must equal
    // record i of the old.
    for (std::size_t i = 0; i < oldRecords.size(); ++i)
        EXPECT_TRUE(newRecords[i] == oldRecords[i]) << i;

    CCorpus corpus;
    for (int i = 0; i < 300; ++i)
        corpus.files["item" + std::to_string(i) + ".txt"] = initial[static_cast<std::size_t>(i)].data;
    // MakeNoise is called again with the same argument and must give the same bytes as the one in
    // the update list.
    corpus.files["added.bin"] = MakeNoise(5000);
    WriteFileBytes(temp / "check.zip", run.newArchive);
    ExpectHoldsCorpus(temp / "check.zip", corpus);
}

// The old archive is ZipCrypto-encrypted with "pw", and the second callback gets no password.
TEST(Update, EncryptedItemsAreCopiedWithoutThePassword)
{
    CTestFolder temp;
    Bytes const secret = MakeText(8000, 3);
    CUpdateRun run;
    // The update itself knows no password: the kept item stays encrypted as it was.
    RunUpdate(temp, { CUpdateItem::File(L"secret.txt", secret) }, { CUpdateItem::Keep(0), CUpdateItem::File(L"plain.txt", ToBytes("p")) },
              run, std::wstring(L"pw"));
    auto const oldRecords = LocalRecords(run.oldArchive);
    ASSERT_EQ(oldRecords.size(), 1u);
    // The whole old local record, header and encrypted data, appears in the new archive unchanged.
    EXPECT_TRUE(Contains(run.newArchive, oldRecords[0]));
    WriteFileBytes(temp / "check.zip", run.newArchive);
    CCorpus corpus;
    corpus.files["secret.txt"] = secret;
    corpus.files["plain.txt"] = ToBytes("p");
    // The password lets the check decrypt secret.txt and compare its bytes.
    ExpectHoldsCorpus(temp / "check.zip", corpus, std::wstring(L"pw"));
    if (HaveTool("unzip")) {
        // unzip -t tests every item and -q keeps its output short; a zero exit code means every
        // item passed.
        auto const check = RunTool({ "unzip", "-tq", "-P", "pw", (temp / "check.zip").string() });
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
}

TEST(Update, RenameKeepsDataAndDeleteDropsTheItem)
{
    CTestFolder temp;
    Bytes const keptData = MakeText(12000, 5);
    // A fixed write time, so that the check can show the rename keeps it.
    FILETIME const time = UInt64ToFileTime(133000000000000000ull);
    CUpdateItem kept = CUpdateItem::File(L"old\\name.txt", keptData);
    kept.writeTime = time;
    CUpdateRun run;
    RunUpdate(temp, { kept, CUpdateItem::File(L"doomed.txt", ToBytes("bye")), CUpdateItem::File(L"stay.txt", ToBytes("stay")) },
              { CUpdateItem::Rename(0, L"new\\名字.txt"), CUpdateItem::Keep(2) }, run);

    auto const oldRecords = LocalRecords(run.oldArchive);
    auto const newRecords = LocalRecords(run.newArchive);
    ASSERT_EQ(newRecords.size(), 2u);
    // The stored bytes (after the old header) reappear after the new header.
    std::size_t const oldHeader = 30 + (oldRecords[0][26] | (oldRecords[0][27] << 8)) + (oldRecords[0][28] | (oldRecords[0][29] << 8));
    Bytes const storedData(oldRecords[0].begin() + static_cast<std::ptrdiff_t>(oldHeader), oldRecords[0].end());
    // Only containment is checked, because the new header has a different name and so a different
    // length.
    EXPECT_TRUE(Contains(newRecords[0], storedData));

    auto const path = temp / "renamed.zip";
    WriteFileBytes(path, run.newArchive);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(path), reader), S_OK);
    // Paths come back in program form, with '\' separators.
    EXPECT_EQ(GetString(reader, 0, kpidPath), L"new\\名字.txt");
    EXPECT_EQ(FileTimeToUInt64(*GetTime(reader, 0, kpidWriteTime)), FileTimeToUInt64(time));
    EXPECT_EQ(GetString(reader, 1, kpidPath), L"stay.txt");
    CCorpus corpus;
    // Corpus keys use '/' separators; the check compares them with the program form.
    corpus.files["new/名字.txt"] = keptData;
    corpus.files["stay.txt"] = ToBytes("stay");
    ExpectHoldsCorpus(path, corpus);
    if (HaveTool("unzip")) {
        auto const check = RunTool({ "unzip", "-tq", path.string() });
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
}

// The comment is written by the Info-ZIP zip tool, so the test is skipped without it.
TEST(Update, ArchiveCommentSurvives)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    CTestFolder temp;
    WriteFileBytes(temp / "a.txt", ToBytes("a"));
    auto const oldPath = temp / "commented.zip";
    ASSERT_EQ(RunTool({ "zip", "-q", oldPath.string(), "a.txt" }, temp.Path()).exitCode, 0);
    std::string const comment = "kept comment\n";
    // zip -z reads the archive comment from standard input, which RunTool's third argument
    // supplies.
    ASSERT_EQ(RunTool({ "zip", "-q", "-z", oldPath.string() }, temp.Path(), &comment).exitCode, 0);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(oldPath), reader), S_OK);
    CComPtr<IArchiveWriter> writer;
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    callback->items = { CUpdateItem::Keep(0), CUpdateItem::File(L"b.txt", ToBytes("b")) };
    callback->reader = reader;
    auto const newPath = temp / "updated.zip";
    auto output = CreateFileStream(newPath);
    ASSERT_EQ(WriteArchive(ZipLibrary(), output, *callback, {}, writer), S_OK);
    output.Release();
    // unzip -z prints the archive comment, so the kept comment must appear in its output.
    auto const listing = RunTool({ "unzip", "-z", newPath.string() });
    EXPECT_NE(listing.output.find("kept comment"), std::string::npos) << listing.output;
    EXPECT_EQ(RunTool({ "unzip", "-tq", newPath.string() }).exitCode, 0);
}

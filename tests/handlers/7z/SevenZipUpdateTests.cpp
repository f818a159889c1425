// Updating 7z archives: kept folders are copied as packed bytes, only folders
// that lost or changed a file are coded again, a folder whose files are all
// deleted is dropped without being decoded; renames, additions and encrypted
// archives; output streams that cannot seek.
#include "handlers/7z/SevenZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <gtest/gtest.h>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;
using HandlerTest::CUpdateItem;

namespace {

// Each test loads the "7z" handler library once; the helpers build Keep, Rename and File items
// against a reader's indexes and hand the matching writer to Write7z.
class SevenZipUpdate : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a library
    // that failed to load; the library's error text is shown.
    void SetUp() override { ASSERT_TRUE(m_7z.IsLoaded()) << m_7z.Error(); }

    // The writer of an opened archive, as the engine gets it.
    CComPtr<IArchiveWriter> WriterOf(IArchiveReader* reader)
    {
        CComPtr<IArchiveWriter> writer;
        // The writer is taken from the reader that opened the archive, so Keep and Rename items
        // refer to that archive's indexes and packed data.
        reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out()));
        return writer;
    }

    CHandlerLibrary m_7z { "7z" };
};

// Files are grouped a hundred to a folder by i / 100, with the engine's backslash separator: i =
// 523 gives "dir5\file523.txt".
std::wstring FileName(std::size_t i) { return L"dir" + std::to_wstring(i / 100) + L"\\file" + std::to_wstring(i) + L".txt"; }

// File i holds 600 + i % 700 bytes of text seeded with i, so sizes run from 600 to 1299 and no two
// files hold the same bytes; file 500 has 1100 bytes.
std::vector<CUpdateItem> ManyFiles(std::size_t count)
{
    std::vector<CUpdateItem> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(CUpdateItem::File(FileName(i), HandlerTest::MakeText(600 + i % 700, static_cast<unsigned>(i))));
    return items;
}

// Keeps every item of `reader` except `replaced`, whose data becomes `data`.
std::vector<CUpdateItem> KeepAllBut(IArchiveReader* reader, UInt32 replaced, Bytes const& data)
{
    // If GetItemCount fails, count stays 0 and the list comes back empty.
    UInt32 count = 0;
    reader->GetItemCount(&count);
    std::vector<CUpdateItem> items;
    for (UInt32 i = 0; i < count; ++i) {
        if (i != replaced) {
            items.push_back(CUpdateItem::Keep(i));
            continue;
        }
        // The replaced item keeps its old path and sets archiveIndex to i, so it stands for new
        // data of that existing item rather than for an unrelated file.
        CUpdateItem item = CUpdateItem::File(*HandlerTest::GetString(reader, i, kpidPath), data);
        item.archiveIndex = i;
        items.push_back(item);
    }
    return items;
}

}

TEST_F(SevenZipUpdate, ChangingOneFileCodesOnlyItsFolder)
{
    auto const originals = ManyFiles(1000);
    Bytes const changed = HandlerTest::MakeText(1234, 99999);
    struct Case {
        const char* why;
        std::wstring solid;
    } const cases[] = {
        { "one folder per file", L"off" },
        { "solid blocks of 64 KiB", L"64k" },
    };
    for (auto const& c : cases) {
        // With "s" off every file gets its own folder; with 64k several files share one solid
        // folder, so changing one file forces its neighbours to be coded again.
        CWritten const original = Write7z(m_7z, originals, { { L"0", L"LZMA2" }, { L"s", c.solid } });
        ASSERT_EQ(original.result, S_OK) << c.why;
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(Open7z(m_7z, original.archive, reader), S_OK);
        // Files are not always stored in the order given (threads code
        // blocks side by side): the changed file is found by its name.
        std::size_t const changedFile = 500;
        int const found = FindItem(ListItems(reader), FileName(changedFile));
        ASSERT_GE(found, 0);
        auto const target = static_cast<UInt32>(found);
        // kpidBlock is the index of the folder holding the changed file; the files with the same
        // block number are the ones the update must code again.
        auto const block = HandlerTest::GetNumber(reader, target, kpidBlock);
        ASSERT_TRUE(block);
        // The bytes of the files that share the changed file's block.
        UInt64 blockBytes = 0;
        // The changed file itself is left out of the sum because its new data is counted
        // separately as changed.size().
        for (UInt32 i = 0; i < originals.size(); ++i) {
            if (HandlerTest::GetNumber(reader, i, kpidBlock) == block && i != target)
                blockBytes += *HandlerTest::GetNumber(reader, i, kpidSize);
        }
        CWritten const updated = Write7z(m_7z, KeepAllBut(reader, target, changed), { { L"0", L"LZMA2" }, { L"s", c.solid } },
                                         std::nullopt, WriterOf(reader));
        ASSERT_EQ(updated.result, S_OK) << c.why;
        // Every other folder must be copied as packed bytes, so the encoders see only the
        // neighbours plus the new data: with "s" off that is 0 + 1234 bytes.
        EXPECT_EQ(updated.encodedBytes, blockBytes + changed.size()) << c.why;
        if (std::wstring(c.solid) == L"off")
            EXPECT_EQ(blockBytes, 0u);
        else
            EXPECT_GT(blockBytes, 0u);

        CComPtr<IArchiveReader> result;
        ASSERT_EQ(Open7z(m_7z, updated.archive, result), S_OK);
        auto const items = ListItems(result);
        ASSERT_EQ(items.size(), originals.size());
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        ASSERT_EQ(HandlerTest::ExtractAll(result, false, *callback), S_OK);
        // Items are looked up by name because the updated archive need not keep the original
        // order; every file but number 500 must come back unchanged.
        for (std::size_t i = 0; i < originals.size(); ++i) {
            int const index = FindItem(items, FileName(i));
            ASSERT_GE(index, 0);
            auto const& extracted = callback->items[static_cast<UInt32>(index)];
            EXPECT_EQ(extracted.result, 0);
            EXPECT_TRUE(extracted.data == (i == changedFile ? changed : originals[i].data)) << c.why << " " << i;
        }
    }
}

TEST_F(SevenZipUpdate, DeletingEveryFileOfAFolderDropsItWithoutDecodingIt)
{
    auto const originals = ManyFiles(5);
    // LZMA with "s" off gives five folders, one per file, laid out one after another.
    CWritten const original = Write7z(m_7z, originals, { { L"0", L"LZMA" }, { L"s", L"off" } });
    ASSERT_EQ(original.result, S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(Open7z(m_7z, original.archive, reader), S_OK);
    // Folders are laid out in order after the start header: break the third.
    UInt64 offset = 32;
    for (UInt32 i = 0; i < 2; ++i)
        offset += *HandlerTest::GetNumber(reader, i, kpidPackedSize);
    Bytes damaged = original.archive;
    // Eight bytes inside the third folder's packed data are flipped; the archive still opens
    // because only packed data is touched.
    for (int k = 0; k < 8; ++k)
        damaged[offset + 3 + k] ^= 0x5A;
    CComPtr<IArchiveReader> damagedReader;
    ASSERT_EQ(Open7z(m_7z, damaged, damagedReader), S_OK);

    std::vector<CUpdateItem> items;
    // Dropping item 2 removes every file of the damaged folder; if the writer decoded that folder,
    // the update would meet the damage.
    for (UInt32 i = 0; i < 5; ++i) {
        if (i != 2)
            items.push_back(CUpdateItem::Keep(i));
    }
    CWritten const updated = Write7z(m_7z, items, { { L"s", L"off" } }, std::nullopt, WriterOf(damagedReader));
    ASSERT_EQ(updated.result, S_OK);
    // Zero encoded bytes shows the four kept folders were copied and the dropped one was never
    // decoded.
    EXPECT_EQ(updated.encodedBytes, 0u);
    CComPtr<IArchiveReader> result;
    ASSERT_EQ(Open7z(m_7z, updated.archive, result), S_OK);
    CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
    ASSERT_EQ(HandlerTest::ExtractAll(result, false, *callback), S_OK);
    // Exactly the four kept items remain and each extracts with result 0, so their copied packed
    // data is intact.
    ASSERT_EQ(callback->items.size(), 4u);
    for (auto const& [index, item] : callback->items)
        EXPECT_EQ(item.result, 0) << index;
}

TEST_F(SevenZipUpdate, RenamesAddsAndKeepsItemsOfABsdtarArchive)
{
    if (!HandlerTest::HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    auto const tree = SampleTree();
    CTestFolder folder;
    WriteTree(folder / "src", tree);
    // bsdtar runs inside src and writes old.7z one level up, holding only the docs folder and
    // data.bin.
    ASSERT_EQ(RunTool({ "bsdtar", "--format", "7zip", "-cf", "../old.7z", "docs", "data.bin" }, folder / "src").exitCode, 0);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(Open7z(m_7z, HandlerTest::ReadFileBytes(folder / "old.7z"), reader), S_OK);
    auto const listed = ListItems(reader);
    int const readme = FindItem(listed, L"docs\\readme.txt");
    int const data = FindItem(listed, L"data.bin");
    ASSERT_GE(readme, 0);
    ASSERT_GE(data, 0);

    // bsdtar writes one solid folder: renaming keeps it whole; dropping the
    // other files codes the two kept ones again.
    std::vector<CUpdateItem> items { CUpdateItem::Keep(static_cast<UInt32>(data)),
                                     CUpdateItem::Rename(static_cast<UInt32>(readme), L"renamed.txt"),
                                     CUpdateItem::File(L"added.txt", HandlerTest::ToBytes("added")) };
    CWritten const updated = Write7z(m_7z, items, {}, std::nullopt, WriterOf(reader));
    ASSERT_EQ(updated.result, S_OK);
    HandlerTest::WriteFileBytes(folder / "new.7z", updated.archive);
    fs::create_directories(folder / "out");
    ASSERT_EQ(RunTool({ "bsdtar", "-xf", "../new.7z" }, folder / "out").exitCode, 0);
    // The expected data comes from the entries of SampleTree that hold data.bin and
    // docs/readme.txt, checked through bsdtar's own extraction.
    EXPECT_TRUE(HandlerTest::ReadFileBytes(folder / "out" / "data.bin") == tree[5].data);
    EXPECT_TRUE(HandlerTest::ReadFileBytes(folder / "out" / "renamed.txt") == tree[1].data);
    EXPECT_TRUE(HandlerTest::ReadFileBytes(folder / "out" / "added.txt") == HandlerTest::ToBytes("added"));
    // The renamed file must no longer appear under its old name.
    EXPECT_FALSE(fs::exists(folder / "out" / "docs" / "readme.txt"));
}

TEST_F(SevenZipUpdate, EncryptedArchivesKeepTheirFoldersAndCodeChangedOnesWithThePassword)
{
    auto const originals = ManyFiles(4);
    std::wstring const password = L"geheim";
    // "he" on encrypts the headers as well, so even listing the archive needs the password.
    CWritten const original = Write7z(m_7z, originals, { { L"em", L"AES256" }, { L"he", L"on" }, { L"s", L"2k" } },
                                      password);
    ASSERT_EQ(original.result, S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(Open7z(m_7z, original.archive, reader, password), S_OK);
    Bytes const changed = HandlerTest::ToBytes("changed");
    // The same method properties and password are passed so that the folder that is coded again is
    // encrypted like the folders kept as they were.
    CWritten const updated = Write7z(m_7z, KeepAllBut(reader, 3, changed),
                                     { { L"em", L"AES256" }, { L"he", L"on" }, { L"s", L"2k" } }, password,
                                     WriterOf(reader));
    ASSERT_EQ(updated.result, S_OK);
    CComPtr<IArchiveReader> result;
    ASSERT_EQ(Open7z(m_7z, updated.archive, result, password), S_OK);
    auto const items = ListItems(result);
    CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
    // The extract callback supplies the password for decoding the encrypted folders.
    callback->password = password;
    ASSERT_EQ(HandlerTest::ExtractAll(result, false, *callback), S_OK);
    for (std::size_t i = 0; i < originals.size(); ++i) {
        int const index = FindItem(items, FileName(i));
        ASSERT_GE(index, 0);
        // Every item, whether kept or coded again, must report itself encrypted.
        EXPECT_TRUE(items[static_cast<std::size_t>(index)].encrypted);
        EXPECT_TRUE(callback->items[static_cast<UInt32>(index)].data == (i == 3 ? changed : originals[i].data)) << i;
    }
}

TEST_F(SevenZipUpdate, AnOutputThatCannotSeekGetsTheSameArchive)
{
    auto const items = ManyFiles(30);
    // The archive written to a seekable output is the reference the piped output must match byte
    // for byte.
    CWritten const seekable = Write7z(m_7z, items, { { L"s", L"8k" } });
    ASSERT_EQ(seekable.result, S_OK);
    CComPtr<IArchiveWriter> writer;
    // A fresh writer with the same "s" setting is used, so the only difference from the reference
    // is the output stream.
    ASSERT_EQ(m_7z.CreateWriter(writer), S_OK);
    ASSERT_EQ(SetWriterProperties(writer, { { L"s", L"8k" } }), S_OK);
    CComPtr<HandlerTest::CMemoryUpdateCallback> callback = new HandlerTest::CMemoryUpdateCallback;
    callback->items = items;
    CComPtr<HandlerTest::CSequentialWriteStream> pipe = new HandlerTest::CSequentialWriteStream;
    // The output accepts sequential writes only, and the test expects the same archive bytes as
    // with the seekable output.
    ASSERT_EQ(writer->UpdateItems(pipe, static_cast<UInt32>(items.size()), callback), S_OK);
    EXPECT_TRUE(pipe->Data() == seekable.archive);
}

// The 7z handler against its peers, both ways: archives bsdtar and py7zr
// write (every method they offer, solid, encrypted, with encrypted headers)
// read by us, and archives we write read by them; names, empty files and
// folders and POSIX modes survive every trip.
#include "handlers/7z/SevenZipTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/Crc32.h"

#include <gtest/gtest.h>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;

namespace {

// Each test gets a fresh load of the "7z" handler library. SetUp stops the test on a failed load
// and reports the library's own error text, so later steps never run against an unloaded handler.
class SevenZipInterop : public ::testing::Test {
protected:
    // ASSERT_TRUE inside SetUp ends only SetUp, but gtest then skips the test body, so the tests
    // below may assume m_7z is usable.
    void SetUp() override { ASSERT_TRUE(m_7z.IsLoaded()) << m_7z.Error(); }
    CHandlerLibrary m_7z { "7z" };
};

// These must be exactly the top-level entries of SampleTree. bsdtar recurses into "docs" by
// itself, so naming a nested path here would add it twice and the item count check would fail.
std::vector<std::string> TreeNames()
{
    return { "docs", "data.bin", "run.sh", "zero.txt", "中文.txt", "Ünïcödé name.txt", "tool" };
}

}

TEST_F(SevenZipInterop, ReadsWhatBsdtarWritesWithEachMethod)
{
    if (!HandlerTest::HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    auto const tree = SampleTree();
    CTestFolder folder;
    WriteTree(folder / "src", tree);
    // The archive goes to "../theirs.7z", outside "src", so bsdtar never packs its own output. -cf
    // rewrites it on each round, so every method is checked on a fresh archive.
    for (std::string const compression : { "store", "lzma1", "lzma2", "ppmd", "bzip2", "deflate" }) {
        std::vector<std::string> command { "bsdtar", "--format", "7zip", "--options", "7zip:compression=" + compression,
                                           "-cf", "../theirs.7z" };
        for (auto const& name : TreeNames())
            command.push_back(name);
        CToolResult const made = RunTool(command, folder / "src");
        ASSERT_EQ(made.exitCode, 0) << made.errors;
        CComPtr<IArchiveReader> reader;
        // No password is passed: bsdtar writes neither encryption nor encrypted headers, so every
        // archive here must open as it is.
        ASSERT_EQ(Open7z(m_7z, HandlerTest::ReadFileBytes(folder / "theirs.7z"), reader), S_OK) << compression;
        // ExpectReaderHoldsTree checks names, sizes, content, modes and times, both by real
        // extraction and in test mode.
        ExpectReaderHoldsTree(reader, tree, "bsdtar " + compression);
    }
}

TEST_F(SevenZipInterop, ReadsWhatPy7zrWritesIncludingEncryption)
{
    if (!HavePy7zr())
        GTEST_SKIP() << "python3-py7zr missing";
    auto const tree = SampleTree();
    CTestFolder folder;
    WriteTree(folder / "src", tree);
    struct Case {
        const char* name;
        std::string filters;
        std::string password;
        bool encryptHeader;
    } const cases[] = {
        { "LZMA2", "[{'id': py7zr.FILTER_LZMA2, 'preset': 5}]", "", false },
        { "LZMA", "[{'id': py7zr.FILTER_LZMA}]", "", false },
        { "BZip2", "[{'id': py7zr.FILTER_BZIP2}]", "", false },
        { "Deflate", "[{'id': py7zr.FILTER_DEFLATE}]", "", false },
        { "Copy", "[{'id': py7zr.FILTER_COPY}]", "", false },
        { "x86 branch filter", "[{'id': py7zr.FILTER_X86}, {'id': py7zr.FILTER_LZMA2}]", "", false },
        { "ARM branch filter", "[{'id': py7zr.FILTER_ARM}, {'id': py7zr.FILTER_LZMA2}]", "", false },
        { "Delta", "[{'id': py7zr.FILTER_DELTA, 'dist': 4}, {'id': py7zr.FILTER_LZMA}]", "", false },
        { "AES-256", "[{'id': py7zr.FILTER_LZMA2}, {'id': py7zr.FILTER_CRYPTO_AES256_SHA256}]", "pässwörd 密码", false },
        { "AES-256, header encrypted", "[{'id': py7zr.FILTER_LZMA2}, {'id': py7zr.FILTER_CRYPTO_AES256_SHA256}]",
          "secret", true },
    };
    for (auto const& c : cases) {
        // Each case starts with no archive on disk, so a failed py7zr run cannot leave the
        // previous case's archive to be read.
        fs::remove(folder / "theirs.7z");
        auto const made = Py7zrWrite(folder / "theirs.7z", folder / "src", c.filters, c.password, c.encryptHeader);
        ASSERT_EQ(made.exitCode, 0) << c.name << ": " << made.output;
        Bytes const archive = HandlerTest::ReadFileBytes(folder / "theirs.7z");
        // An empty password in the table means no password at all, so Open7z and the extract
        // callback get nullopt rather than an empty string.
        std::optional<std::wstring> const password = c.password.empty()
            ? std::nullopt
            : std::optional<std::wstring>(Utf8ToWide(c.password));
        CComPtr<IArchiveReader> reader;
        // The password is needed at open only when the header itself is encrypted. Otherwise the
        // listing is readable, and the password reaches the reader later through the extract
        // callback.
        ASSERT_EQ(Open7z(m_7z, archive, reader, c.encryptHeader ? password : std::nullopt), S_OK) << c.name;
        ExpectReaderHoldsTree(reader, tree, c.name, password);
        // Cases without a password have nothing more to check, because the wrong-password part
        // below needs encrypted content.
        if (!password)
            continue;
        // A wrong password is a wrong password: items fail their check and
        // are marked encrypted (the program then says "wrong password?"); an
        // encrypted header does not open, and not as "no 7z archive".
        if (c.encryptHeader) {
            CComPtr<IArchiveReader> wrong;
            // The same archive bytes are opened again with a fixed wrong password. The result must
            // be a failure and, more exactly, kWrongPasswordResult.
            HRESULT const opened = Open7z(m_7z, archive, wrong, std::wstring(L"wrong"));
            EXPECT_TRUE(FAILED(opened)) << c.name;
            EXPECT_EQ(opened, kWrongPasswordResult) << c.name;
            continue;
        }
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        callback->password = L"wrong";
        // Extraction in test mode still returns S_OK overall, because the wrong password shows up
        // per item in the callback, not as a failed call.
        ASSERT_EQ(HandlerTest::ExtractAll(reader, true, *callback), S_OK);
        auto const items = ListItems(reader);
        // data.bin is the item checked because it has content. An empty file or a folder would not
        // fail a check under a wrong key.
        int const data = FindItem(items, L"data.bin");
        ASSERT_GE(data, 0);
        EXPECT_TRUE(items[static_cast<std::size_t>(data)].encrypted);
        Int32 const result = callback->items[static_cast<UInt32>(data)].result;
        // Either result is accepted: a wrong key can give bytes whose CRC does not match, or a
        // stream the decoder rejects outright.
        EXPECT_TRUE(result == static_cast<Int32>(ItemResult::CrcError) || result == static_cast<Int32>(ItemResult::DataError))
            << result;
    }
}

TEST_F(SevenZipInterop, BsdtarReadsWhatWeWriteWithEachMethod)
{
    if (!HandlerTest::HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    auto const tree = SampleTree();
    // Each method is written both solid and non-solid, which gives 12 archives, each extracted by
    // bsdtar and then read back by our own reader.
    for (std::wstring const method : { L"Copy", L"LZMA", L"LZMA2", L"PPMd", L"BZip2", L"Deflate" }) {
        for (std::wstring const solid : { L"on", L"off" }) {
            std::string const label = WideToUtf8(method) + " solid " + WideToUtf8(solid);
            // Level "x" 5 is fixed, so only the method and solid mode vary between rounds.
            CWritten const written = Write7z(m_7z, UpdateItems(tree), { { L"0", method }, { L"x", L"5" }, { L"s", solid } });
            ASSERT_EQ(written.result, S_OK) << label;
            CTestFolder folder;
            HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
            fs::create_directories(folder / "out");
            // -p makes bsdtar restore the stored modes, which ExpectFolderHoldsTree then compares
            // with the tree's modes.
            CToolResult const result = RunTool({ "bsdtar", "-xpf", "../ours.7z" }, folder / "out");
            ASSERT_EQ(result.exitCode, 0) << label << ": " << result.errors;
            ExpectFolderHoldsTree(folder / "out", tree, label);
            CComPtr<IArchiveReader> reader;
            ASSERT_EQ(Open7z(m_7z, written.archive, reader), S_OK) << label;
            ExpectReaderHoldsTree(reader, tree, label);
        }
    }
}

TEST_F(SevenZipInterop, Py7zrReadsWhatWeWriteIncludingEncryption)
{
    if (!HavePy7zr())
        GTEST_SKIP() << "python3-py7zr missing";
    auto const tree = SampleTree();
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> properties;
        std::string password;
    } const cases[] = {
        { { { L"0", L"LZMA" } }, "" },
        { { { L"0", L"LZMA2" }, { L"s", L"off" } }, "" },
        { { { L"0", L"BZip2" } }, "" },
        { { { L"0", L"Deflate" } }, "" },
        { { { L"0", L"Copy" } }, "" },
        { { { L"0", L"LZMA2" }, { L"em", L"AES256" }, { L"he", L"off" } }, "pässwörd 密码" },
        { { { L"0", L"LZMA" }, { L"em", L"AES256" }, { L"he", L"on" } }, "secret" },
        { { { L"0", L"LZMA2" }, { L"em", L"AES256" }, { L"he", L"on" }, { L"s", L"off" } }, "secret" },
    };
    // The label is built from the property pairs, so a failure names the exact settings, e.g.
    // "0=LZMA2 em=AES256 he=on s=off ".
    for (auto const& c : cases) {
        std::string label;
        for (auto const& [name, value] : c.properties)
            label += WideToUtf8(name) + "=" + WideToUtf8(value) + " ";
        std::optional<std::wstring> const password = c.password.empty()
            ? std::nullopt
            : std::optional<std::wstring>(Utf8ToWide(c.password));
        // Unlike the bsdtar test, the password goes to the writer. With "he" on, the header is
        // encrypted too, and py7zr must then take the password before it can list anything.
        CWritten const written = Write7z(m_7z, UpdateItems(tree), c.properties, password);
        ASSERT_EQ(written.result, S_OK) << label;
        CTestFolder folder;
        HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
        // The empty string reaches the script as the empty argv entry that it turns into None.
        auto const extracted = Py7zrExtract(folder / "ours.7z", folder / "out", c.password);
        ASSERT_EQ(extracted.exitCode, 0) << label << ": " << extracted.output;
        // py7zr keeps the owner's permission bits only.
        ExpectFolderHoldsTree(folder / "out", tree, label, false);
        if (password) {
            // Without the password nothing comes out.
            auto const refused = Py7zrExtract(folder / "ours.7z", folder / "wrong", "not it");
            // Only a nonzero exit code is required, whatever the message. With "he" off, the
            // refusal comes when the content is read; with "he" on, it comes already when the
            // archive is opened.
            EXPECT_NE(refused.exitCode, 0) << label;
        }
    }
}

// No peer writes an item named '' (py7zr stores "." for it, bsdtar takes
// names from the disk), so we read one from a header built byte by byte, and
// write one that py7zr reads by its empty name; bsdtar skips it with an error
// and still extracts the other file.
TEST_F(SevenZipInterop, ItemsWithEmptyNamesAreReadAndWritten)
{
    Bytes const nameless = HandlerTest::ToBytes("nameless data\n");
    Bytes const other = HandlerTest::ToBytes("bee\n");
    // Every source of the archive must give the same result: two items in header order, the first
    // with an empty path and not a folder, and both contents back with an Ok result for the first.
    auto const expectHeld = [&](Bytes const& archive, std::string const& label) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(Open7z(m_7z, archive, reader), S_OK) << label;
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 2u) << label;
        EXPECT_EQ(items[0].path, L"") << label;
        EXPECT_FALSE(items[0].isFolder) << label;
        EXPECT_EQ(items[1].path, L"b.txt") << label;
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        ASSERT_EQ(HandlerTest::ExtractAll(reader, false, *callback), S_OK) << label;
        EXPECT_EQ(callback->items[0].result, static_cast<Int32>(ItemResult::Ok)) << label;
        EXPECT_EQ(callback->items[0].data, nameless) << label;
        EXPECT_EQ(callback->items[1].data, other) << label;
    };

    // Two files in one stored folder; the names '' and "b.txt" in UTF-16LE.
    Bytes const packed = Join({ nameless, other });
    // The empty name is nothing but its two-byte UTF-16 terminator; "b.txt" then adds ten bytes
    // and its own terminator, 14 bytes in all.
    Bytes names { 0x00, 0x00 };
    for (char c : std::string("b.txt"))
        names.insert(names.end(), { static_cast<UInt8>(c), 0x00 });
    names.insert(names.end(), { 0x00, 0x00 });
    Bytes crcs;
    // One 4-byte little-endian CRC per file, in item order, computed the same way the reader will
    // check them.
    PutLittle(crcs, UpdateCrc32(0, nameless.data(), nameless.size()), 4);
    PutLittle(crcs, UpdateCrc32(0, other.data(), other.size()), 4);
    Bytes header { 0x01, 0x04, 0x06, 0x00, 0x01, 0x09 };
    // The packed size is 14 + 4 = 18 bytes, below 0x80, so PutNumber writes it as a single byte.
    PutNumber(header, packed.size());
    header.insert(header.end(), { 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00, 0x0C }); // one Copy folder
    PutNumber(header, packed.size());
    header.insert(header.end(), { 0x00, 0x08, 0x0D, 0x02, 0x09 }); // two files in it
    // Only the first file's size (14) is written. b.txt's 4 bytes follow from the folder's unpack
    // size written above (18 − 14).
    PutNumber(header, nameless.size());
    header.insert(header.end(), { 0x0A, 0x01 });
    header = Join({ header, crcs, { 0x00, 0x00, 0x05, 0x02, 0x11 } });
    // The length counts one byte more than the names: the single 0x00 that Join puts in front of
    // them, 14 + 1 = 15.
    PutNumber(header, names.size() + 1);
    header = Join({ header, { 0x00 }, names, { 0x00, 0x00 } });
    // SevenZipAround adds the signature and the start header, which point past the 18 packed bytes
    // to this header.
    expectHeld(SevenZipAround(packed, header), "built by hand");

    // The same two items are now written by our own writer with LZMA2, so the empty name is also
    // checked through our own write path.
    CWritten const written = Write7z(m_7z, { HandlerTest::CUpdateItem::File(L"", nameless),
                                             HandlerTest::CUpdateItem::File(L"b.txt", other) },
                                     { { L"0", L"LZMA2" } });
    ASSERT_EQ(written.result, S_OK);
    expectHeld(written.archive, "ours");

    CTestFolder folder;
    HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
    if (HavePy7zr()) {
        // The archive is opened twice because readall consumes the entries. The contents are
        // sorted so that the output does not depend on the order of the dictionary.
        std::string const script = "import sys, py7zr\n"
                                   "with py7zr.SevenZipFile(sys.argv[1], 'r') as z:\n"
                                   "    print(repr(z.getnames()))\n"
                                   "with py7zr.SevenZipFile(sys.argv[1], 'r') as z:\n"
                                   "    print(repr(sorted(v.read() for v in z.readall().values())))\n";
        auto const listed = RunPython(script, { (folder / "ours.7z").string() }, folder.Path());
        ASSERT_EQ(listed.exitCode, 0) << listed.output;
        // The names keep the empty string as it is. The sorted contents put b'bee\n' before
        // b'nameless data\n'.
        EXPECT_EQ(listed.output, "['', 'b.txt']\n[b'bee\\n', b'nameless data\\n']\n");
    }
    if (HandlerTest::HaveTool("bsdtar")) {
        fs::create_directories(folder / "out");
        CToolResult const extracted = RunTool({ "bsdtar", "-xf", "../ours.7z" }, folder / "out");
        // bsdtar reports the empty name but does not stop there; the next line shows that b.txt
        // still comes out whole.
        EXPECT_NE(extracted.errors.find("empty or unreadable filename"), std::string::npos) << extracted.errors;
        EXPECT_EQ(HandlerTest::ReadFileBytes(folder / "out" / "b.txt"), other);
    }
}

// Opening an archive that is not encrypted must not pay for loading libcrypto:
// the handler loads it with the first key, never at its own load.
TEST(SevenZipLibrary, LoadsLibcryptoOnlyWhenEncryptionIsUsed)
{
    std::vector<std::string> const needed = HandlerTest::CHandlerLibrary::NeededLibraries("7z");
    // libc must appear so that an empty or unreadable dependency list cannot pass the check below.
    ASSERT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (std::string const& library : needed)
        EXPECT_NE(library.rfind("libcrypto", 0), 0u) << library;
}

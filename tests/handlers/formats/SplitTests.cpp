// The Split handler: pieces cut from a file are joined into one seekable item
// stream whose bytes equal the original; a gap in the numbering is an error.
#include "handlers/formats/FormatTestSupport.h"

#include "core/RefCountedObject.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PropertyValues.h"

#include <cstring>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The open callback of a file in a folder: further volumes come from that folder.
class CFolderOpenCallback final : public IOpenProgress, public IOpenVolumes, public CRefCountedObject {
    // Progress and volume lookups are answered by one object, so the handler receives a single
    // callback through which it both reports progress and asks for further pieces.
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IOpenVolumes)
public:
    CFolderOpenCallback(fs::path folder, std::wstring name)
        : m_folder(std::move(folder))
        , m_name(std::move(name))
    {
    }
    // Progress reports are accepted and ignored; answering S_OK lets the open go on.
    HRESULT SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    // Only the name property is answered, with the name of the first piece given at construction;
    // every other id is cleared to an empty value.
    HRESULT GetVolumeProperty(PROPID id, PROPVARIANT* value) override
    {
        return id == kpidName ? PropSetString(value, m_name) : PropClear(value);
    }
    // Every call appends the asked-for name to `requested` before looking, so names of missing
    // pieces are recorded too. A name with no regular file in the folder answers S_FALSE and
    // leaves the stream null.
    HRESULT GetVolumeStream(const wchar_t* name, ISeekReadStream** stream) override
    {
        *stream = nullptr;
        requested.push_back(name);
        fs::path const path = m_folder / fs::path(std::wstring(name));
        if (!fs::is_regular_file(path))
            return S_FALSE;
        // An existing piece is read whole into memory. Detach passes the one reference to the
        // caller, so the local pointer does not release it.
        CComPtr<ISeekReadStream> file = new CBufferReadStream(ReadFileBytes(path));
        *stream = file.Detach();
        return S_OK;
    }
    // Names in the order the handler asked for them. The field is public so that a test holding
    // the callback can inspect it.
    std::vector<std::wstring> requested;

private:
    fs::path m_folder;
    std::wstring m_name;
};

// Cuts `data` into pieces of the given sizes (the last takes the rest).
void CutIntoPieces(Bytes const& data, fs::path const& folder, std::string const& base, std::vector<std::size_t> const& sizes)
{
    // Offset of the first byte not yet written. The loop ends once it reaches data.size().
    std::size_t offset = 0;
    // The `i == 0` term writes one piece even for empty data, so a .001 file always exists.
    for (std::size_t i = 0; offset < data.size() || i == 0; ++i) {
        // Sizes past the end of the list, and any listed size larger than what is left, take the
        // remainder. For 100000 bytes with {30000, 30000, 30000}, pieces .001 to .003 get 30000
        // each and .004 gets the last 10000.
        std::size_t const size = i < sizes.size() ? std::min(sizes[i], data.size() - offset) : data.size() - offset;
        char suffix[8];
        // Piece numbers are one-based and zero-padded to three digits: i = 0 gives ".001" and i =
        // 3 gives ".004".
        std::snprintf(suffix, sizeof(suffix), ".%03zu", i + 1);
        WriteFileBytes(folder / (base + suffix), Bytes(data.begin() + offset, data.begin() + offset + size));
        offset += size;
    }
}

class SplitTest : public ::testing::Test {
protected:
    // Only the first piece's bytes are opened as the archive. Every later piece must come through
    // the callback, which looks in `folder`. When callbackOut is given, it receives the same
    // callback, so its `requested` list can be checked.
    HRESULT OpenFirst(fs::path const& folder, std::wstring const& name, CComPtr<IArchiveReader>& reader,
                      CComPtr<CFolderOpenCallback>* callbackOut = nullptr)
    {
        CComPtr<CFolderOpenCallback> callback = new CFolderOpenCallback(folder, name);
        if (callbackOut)
            *callbackOut = callback;
        Bytes first = ReadFileBytes(folder / fs::path(name));
        return OpenBytes(m_split, std::move(first), reader, callback);
    }

    // Both handlers are loaded by name for each test. The Tar one reads the joined stream in the
    // nested-archive test.
    CFormatLibrary m_split { "Split" };
    CFormatLibrary m_tar { "Tar" };
};

// Reads until Read fails or returns zero bytes, so the result ends either at the stream's end or
// at the first failing read.
Bytes ReadWholeStream(ISeekReadStream* stream)
{
    Bytes out;
    Bytes buffer(7000); // not a divisor of the piece sizes: reads cross boundaries
    for (;;) {
        UInt32 got = 0;
        if (stream->Read(buffer.data(), static_cast<UInt32>(buffer.size()), &got) != S_OK || got == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

}

TEST_F(SplitTest, DescribesItselfToTheRegistry)
{
    ASSERT_TRUE(m_split.Loaded());
    EXPECT_EQ(m_split.TextProperty(kHandlerName), L"Split");
    EXPECT_EQ(m_split.TextProperty(kHandlerExtensions), L"001");
    EXPECT_TRUE(m_split.BytesProperty(kHandlerStartSignature).empty());
    // An empty start signature means the handler is described by its name and the 001 extension
    // alone.
    EXPECT_TRUE(m_split.ClassId() == MakeFormatClassId(0x06));
}

TEST_F(SplitTest, PiecesJoinIntoTheOriginalBytes)
{
    CTestFolder folder;
    Bytes const original = PatternBytes(100000);
    CutIntoPieces(original, folder.Path(), "archive.zip", { 30000, 30000, 30000 });
    // 100000 bytes cut with three sizes of 30000 leave a fourth piece holding the remaining 10000.
    ASSERT_TRUE(fs::exists(folder / "archive.zip.004"));

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenFirst(folder.Path(), L"archive.zip.001", reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].pathEmpty); // the program names it archive.zip
    EXPECT_EQ(items[0].size, original.size());

    // The loop below relies on item 0's stream supporting Seek as well as Read.
    CComPtr<ISeekReadStream> seekable = SeekableItemStream(reader, 0);
    ASSERT_TRUE(seekable);
    EXPECT_TRUE(ReadWholeStream(seekable) == original);

    // Seeks land in the right piece, across every boundary and at the end.
    for (UInt64 position : { 0ull, 29999ull, 30000ull, 59990ull, 90000ull, 99999ull }) {
        UInt64 reached = 0;
        ASSERT_EQ(seekable->Seek(static_cast<Int64>(position), STREAM_SEEK_SET, &reached), S_OK);
        // 29999 and 30000 straddle the first boundary. At 59990 the 20-byte read spans
        // 59990..60009, across the second. At 99999 only one byte remains, so memcmp compares just
        // `got` bytes.
        UInt8 bytes[20] = {};
        UInt32 got = 0;
        ASSERT_EQ(seekable->Read(bytes, sizeof(bytes), &got), S_OK);
        ASSERT_GT(got, 0u) << position;
        EXPECT_EQ(0, std::memcmp(bytes, original.data() + position, got)) << position;
    }
    UInt64 end = 0;
    // Seeking by zero from the end reports the total length, which is the sum of all pieces.
    ASSERT_EQ(seekable->Seek(0, STREAM_SEEK_END, &end), S_OK);
    EXPECT_EQ(end, original.size());

    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(0).data == original);
}

TEST_F(SplitTest, TarCutIntoPiecesOpensThroughTheJoinedStream)
{
    CTestFolder folder;
    fs::create_directories(folder / "src");
    WriteFileBytes(folder / "src" / "a.bin", PatternBytes(40000, 7));
    WriteFileBytes(folder / "src" / "b.txt", TextBytes("second"));
    ASSERT_EQ(RunTool({ "tar", "-cf", "../set.tar", "a.bin", "b.txt" }, folder / "src").exitCode, 0);
    // Cutting at 10000-byte steps puts tar headers and file data across piece boundaries.
    CutIntoPieces(ReadFileBytes(folder / "set.tar"), folder.Path(), "set.tar", { 10000, 10000, 10000 });

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenFirst(folder.Path(), L"set.tar.001", reader), S_OK);
    CComPtr<ISeekReadStream> seekable = SeekableItemStream(reader, 0);
    ASSERT_TRUE(seekable);
    CComPtr<IArchiveReader> inner;
    // The Tar handler reads the joined stream as one file, so listing and extraction pull bytes
    // from several pieces.
    ASSERT_EQ(OpenStream(m_tar, seekable, inner), S_OK);
    auto const items = ListItems(inner);
    ASSERT_EQ(items.size(), 2u);
    CExtractRun const run = ExtractToMemory(inner);
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(FindItem(items, L"a.bin")).data == ReadFileBytes(folder / "src" / "a.bin"));
}

TEST_F(SplitTest, GapsAndWrongNamesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> remove; // pieces deleted after cutting
        std::wstring open;
        HRESULT expected;
    } const cases[] = {
        { "complete set", {}, L"data.bin.001", S_OK },
        { "last piece missing is a shorter set", { "data.bin.004" }, L"data.bin.001", S_OK },
        { "middle piece missing", { "data.bin.002" }, L"data.bin.001", HRESULT_FROM_WIN32(2) },
        { "two middle pieces missing", { "data.bin.002", "data.bin.003" }, L"data.bin.001", HRESULT_FROM_WIN32(2) },
        { "not the first piece", {}, L"data.bin.002", S_FALSE },
        { "no number", {}, L"data.bin", S_FALSE },
    };
    // Each case cuts 4000 bytes into four pieces of 1000 in a fresh folder and also writes the
    // uncut data.bin beside them. The listed pieces are then deleted before `open` is opened.
    // Removing .004 still leaves .001 to .003 in sequence. Removing .002 leaves .001 followed by
    // .003.
    for (auto const& c : cases) {
        CTestFolder folder;
        Bytes const original = PatternBytes(4000);
        CutIntoPieces(original, folder.Path(), "data.bin", { 1000, 1000, 1000 });
        WriteFileBytes(folder / "data.bin", original);
        for (auto const& name : c.remove)
            fs::remove(folder / name);
        CComPtr<IArchiveReader> reader;
        EXPECT_EQ(OpenFirst(folder.Path(), c.open, reader), c.expected) << c.name;
    }
    // Without a volume callback there is no way to find the pieces.
    CComPtr<IArchiveReader> reader;
    // With no callback, even a first piece answers S_FALSE rather than an error code.
    EXPECT_EQ(OpenBytes(m_split, PatternBytes(100), reader), S_FALSE);
}

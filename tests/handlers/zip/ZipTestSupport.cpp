// Shared pieces of the zip tests.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <gtest/gtest.h>

namespace ZipTest {

// The handler library is a function-local static, so it is loaded on first use and shared by every
// test after that.
CHandlerLibrary& ZipLibrary()
{
    static CHandlerLibrary library("Zip");
    return library;
}

// Writes a fixed set of files, including an empty one and nested folders, under `root` and returns
// their contents for comparison. `unicode` adds two non-ASCII names.
CCorpus WriteCorpus(std::filesystem::path const& root, bool unicode)
{
    CCorpus corpus;
    corpus.files["readme.txt"] = MakeText(40000, 1);
    corpus.files["empty.txt"] = {};
    corpus.files["data/noise.bin"] = MakeNoise(70000, 2);
    corpus.files["data/deep/more/text.log"] = MakeText(150000, 3);
    corpus.files["data/deep/tiny.txt"] = ToBytes("x");
    if (unicode) {
        corpus.files["中文/文件名.txt"] = MakeText(5000, 4);
        corpus.files["café.txt"] = ToBytes("accent");
    }
    for (auto const& [path, data] : corpus.files)
        WriteFileBytes(root / path, data);
    return corpus;
}

// Converts a UTF-8 path to the reader's form: each code point becomes a wchar_t and '/' becomes
// '\\'. The lead byte gives the sequence length and its payload bits, and each following byte adds
// six bits. For example, "é" is C3 A9: 0x03 << 6 | 0x29 = 0xE9.
std::wstring ProgramPath(std::string const& path)
{
    std::wstring wide;
    // Decode UTF-8 by hand: tests must not depend on the code being tested.
    for (std::size_t i = 0; i < path.size();) {
        auto const c = static_cast<unsigned char>(path[i]);
        UInt32 code = c;
        std::size_t length = 1;
        if (c >= 0xF0) {
            code = c & 0x07;
            length = 4;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            length = 2;
        }
        // The `i + k` bound stops a sequence cut off at the end of the string from reading past
        // it. The `i += length` step then ends the loop.
        for (std::size_t k = 1; k < length && i + k < path.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3F);
        wide += code == '/' ? L'\\' : static_cast<wchar_t>(code);
        i += length;
    }
    return wide;
}

// Linear scan comparing each item's path exactly. It returns the first match, or nullopt when no
// item has that path.
std::optional<UInt32> FindItem(IArchiveReader* reader, std::wstring const& path)
{
    UInt32 count = 0;
    reader->GetItemCount(&count);
    for (UInt32 i = 0; i < count; ++i) {
        if (GetString(reader, i, kpidPath) == path)
            return i;
    }
    return std::nullopt;
}

// ASSERT failures here return only from this helper, so the calling test goes on. Extraction is
// checked only for corpus files, while the testing pass checks every item, folders included.
void ExpectHoldsCorpus(std::filesystem::path const& archive, CCorpus const& corpus, std::optional<std::wstring> password)
{
    CComPtr<IArchiveReader> reader;
    auto stream = OpenFileStream(archive);
    ASSERT_TRUE(stream) << archive;
    ASSERT_EQ(OpenReader(ZipLibrary(), stream, reader), S_OK) << archive;
    CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback);
    callback->password = password;
    ASSERT_EQ(ExtractAll(reader, false, *callback), S_OK);
    for (auto const& [path, data] : corpus.files) {
        auto const index = FindItem(reader, ProgramPath(path));
        ASSERT_TRUE(index) << path;
        auto const& item = callback->items[*index];
        EXPECT_EQ(item.result, static_cast<Int32>(ItemResult::Ok)) << path;
        EXPECT_TRUE(item.data == data) << path << ": " << item.data.size() << " bytes instead of " << data.size();
        // The listed size must equal the real byte count, not just the extracted data.
        EXPECT_EQ(GetNumber(reader, *index, kpidSize), data.size()) << path;
        EXPECT_EQ(GetBool(reader, *index, kpidIsFolder), false) << path;
    }
    // Testing finds every item sound as well, without writing anything.
    CComPtr<CMemoryExtractCallback> tester(new CMemoryExtractCallback);
    tester->password = password;
    // The second pass runs in test mode. No item may receive an output stream, and each must be
    // asked in Test mode.
    ASSERT_EQ(ExtractAll(reader, true, *tester), S_OK);
    for (auto const& [index, item] : tester->items) {
        EXPECT_EQ(item.result, static_cast<Int32>(ItemResult::Ok)) << index;
        EXPECT_FALSE(item.hadStream);
        EXPECT_EQ(item.askMode, static_cast<Int32>(AskMode::Test));
    }
}

// Properties are taken by value so they can be freed with ClearProperties once the write is done.
// A file that cannot be created gives E_FAIL.
HRESULT WriteZip(std::filesystem::path const& archive, CMemoryUpdateCallback& callback,
                 std::vector<std::pair<std::wstring, PROPVARIANT>> properties)
{
    auto output = CreateFileStream(archive);
    if (!output)
        return E_FAIL;
    HRESULT const result = WriteArchive(ZipLibrary(), output, callback, properties);
    ClearProperties(properties);
    return result;
}

}

// A file beyond 4 GiB, both ways: ours read by bsdtar, bsdtar's read by us.
// The input is a sparse file (holes take no disk) of zeros with a marked
// tail; we pack it with LZMA2 at level 1 and bsdtar extracts it to
// /dev/null, checking its CRC, never to disk. bsdtar's archive of the same file
// (BZip2, 4.7 KB) is a fixture made once with
//   bsdtar --format 7zip --options 7zip:compression=bzip2 -cf ... large.bin
// since packing 4 GiB again on every run would double the time.
#include "handlers/7z/SevenZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace SevenZipTest;

namespace {

constexpr UInt64 kLargeSize = (4ull << 30) + (300u << 10);
constexpr char kTail[] = "the last bytes of a file beyond 4 GiB";

bool MakeSparseFile(fs::path const& path)
{
    int const fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    bool const ok = ::ftruncate(fd, static_cast<off_t>(kLargeSize)) == 0
        && ::pwrite(fd, kTail, sizeof(kTail), static_cast<off_t>(kLargeSize - sizeof(kTail))) == ssize_t(sizeof(kTail));
    return ::close(fd) == 0 && ok;
}

}

TEST(SevenZipLargeFile, FilesBeyond4GiBGoBothWaysWithBsdtar)
{
    if (!HandlerTest::HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    HandlerTest::CHandlerLibrary library("7z");
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    CTestFolder folder;
    ASSERT_TRUE(MakeSparseFile(folder / "large.bin"));

    // Ours, read by bsdtar. It checks each file's CRC as it extracts, so its
    // success says that every byte came out right; the output goes nowhere.
    HandlerTest::CUpdateItem item = HandlerTest::CUpdateItem::File(L"large.bin", {});
    item.file = folder / "large.bin";
    CWritten const written = Write7z(library, { item }, { { L"0", L"LZMA2" }, { L"x", L"1" } });
    ASSERT_EQ(written.result, S_OK);
    HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
    auto const listed = HandlerTest::RunTool({ "bsdtar", "-tvf", "ours.7z" }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find(" " + std::to_string(kLargeSize) + " "), std::string::npos) << listed.output;
    auto const extracted = HandlerTest::RunTool({ "bsdtar", "-xOf", "ours.7z" }, folder.Path(), nullptr, "/dev/null");
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output;

    // bsdtar's, read by us in test mode.
    CComPtr<IArchiveReader> reader;
    Bytes const fixture = HandlerTest::ReadFileBytes(fs::path(KELBRA_SOURCE_DIR) / "tests/handlers/7z/fixtures/bsdtar-4GiB-sparse-bzip2.7z");
    ASSERT_FALSE(fixture.empty());
    ASSERT_EQ(Open7z(library, fixture, reader), S_OK);
    EXPECT_EQ(HandlerTest::GetNumber(reader, 0, kpidSize), kLargeSize);
    CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
    ASSERT_EQ(HandlerTest::ExtractAll(reader, true, *callback), S_OK);
    EXPECT_EQ(callback->items[0].result, 0);
}

// Damaged and hostile archives, built byte by byte: the reader must neither
// crash, hang nor allocate without bound, and must report what is wrong per
// item instead of passing damaged data off as good.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/Crc32.h"
#include "tests/support/RawDeflate.h"

#include <gtest/gtest.h>

using namespace ZipTest;

namespace {

void Put16(Bytes& out, UInt32 value)
{
    out.push_back(static_cast<UInt8>(value));
    out.push_back(static_cast<UInt8>(value >> 8));
}

void Put32(Bytes& out, UInt32 value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One item as the builder writes it; every field can be made to lie.
struct CRawItem {
    std::string name;
    UInt16 method { 8 };
    Bytes stored;
    UInt32 crc { 0 };
    UInt32 unpackSize { 0 };
    UInt32 packSize { 0 };
    std::optional<UInt32> forcedOffset; // central directory's local header offset
};

CRawItem DeflatedItem(std::string name, Bytes const& data)
{
    CRawItem item;
    item.name = std::move(name);
    item.stored = RawDeflate(data, 9);
    item.crc = UpdateCrc32(0, data.data(), data.size());
    item.unpackSize = static_cast<UInt32>(data.size());
    item.packSize = static_cast<UInt32>(item.stored.size());
    return item;
}

// Local header (30 bytes + name), data, then the central directory and the end
// record; `entries` overrides the end record's counts.
Bytes BuildZip(std::vector<CRawItem> const& items, std::optional<UInt16> entries = {})
{
    Bytes out;
    std::vector<UInt32> offsets;
    for (CRawItem const& item : items) {
        offsets.push_back(static_cast<UInt32>(out.size()));
        Put32(out, 0x04034b50);   // local header signature
        Put16(out, 20);           // version needed
        Put16(out, 0);            // flags
        Put16(out, item.method);  // method
        Put32(out, 0x58210000);   // time and date (2024-01-01 00:00)
        Put32(out, item.crc);
        Put32(out, item.packSize);
        Put32(out, item.unpackSize);
        Put16(out, static_cast<UInt32>(item.name.size()));
        Put16(out, 0);            // extra length
        out.insert(out.end(), item.name.begin(), item.name.end());
        out.insert(out.end(), item.stored.begin(), item.stored.end());
    }
    UInt32 const centralStart = static_cast<UInt32>(out.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        CRawItem const& item = items[i];
        Put32(out, 0x02014b50);   // central header signature
        Put16(out, 0x031E);       // made by Unix, 3.0
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, item.method);
        Put32(out, 0x58210000);
        Put32(out, item.crc);
        Put32(out, item.packSize);
        Put32(out, item.unpackSize);
        Put16(out, static_cast<UInt32>(item.name.size()));
        Put16(out, 0);            // extra
        Put16(out, 0);            // comment
        Put16(out, 0);            // disk
        Put16(out, 0);            // internal attributes
        Put32(out, 0100644u << 16);
        Put32(out, item.forcedOffset.value_or(offsets[i]));
        out.insert(out.end(), item.name.begin(), item.name.end());
    }
    UInt32 const centralSize = static_cast<UInt32>(out.size()) - centralStart;
    UInt16 const count = entries.value_or(static_cast<UInt16>(items.size()));
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, centralSize);
    Put32(out, centralStart);
    Put16(out, 0);
    return out;
}

struct COutcome {
    HRESULT open { E_FAIL };
    std::map<UInt32, CExtractedItem> items;
    HRESULT extract { E_FAIL };
};

COutcome OpenAndExtract(Bytes const& archive)
{
    COutcome outcome;
    CComPtr<IArchiveReader> reader;
    outcome.open = OpenReader(ZipLibrary(), MemoryStream(archive), reader);
    if (outcome.open != S_OK)
        return outcome;
    CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback);
    outcome.extract = ExtractAll(reader, false, *callback);
    outcome.items = callback->items;
    return outcome;
}

Int32 const kOk = static_cast<Int32>(ItemResult::Ok);
Int32 const kDataError = static_cast<Int32>(ItemResult::DataError);
Int32 const kCrcError = static_cast<Int32>(ItemResult::CrcError);

}

TEST(HostileArchive, SoundBuilderOutputExtracts)
{
    // The builder itself makes good archives: the cases below differ by one lie.
    Bytes const data = MakeText(5000);
    COutcome const outcome = OpenAndExtract(BuildZip({ DeflatedItem("a.txt", data) }));
    ASSERT_EQ(outcome.open, S_OK);
    ASSERT_EQ(outcome.extract, S_OK);
    EXPECT_EQ(outcome.items.at(0).result, kOk);
    EXPECT_TRUE(outcome.items.at(0).data == data);
}

struct CLieCase {
    const char* name;
    void (*lie)(CRawItem& item);
    Int32 expected;
};

std::vector<CLieCase> const kLieCases = {
    // The declared size is what the reader trusts to stop: more data is an error.
    { "UnpackSizeTooSmall", [](CRawItem& item) { item.unpackSize -= 1; }, kDataError },
    { "UnpackSizeTooLarge", [](CRawItem& item) { item.unpackSize += 100; }, kDataError },
    { "PackSizeBeyondArchive", [](CRawItem& item) { item.packSize = 0x7FFFFFF0; }, kDataError },
    { "PackSizeCutsTheStream", [](CRawItem& item) { item.packSize /= 2; }, kDataError },
    { "WrongCrc", [](CRawItem& item) { item.crc ^= 0x00010000; }, kCrcError },
    { "BrokenHuffmanTables", [](CRawItem& item) { item.stored[0] = 0xFF; item.stored[1] = 0xFF; item.stored[2] = 0xFF; }, kDataError },
    { "UnknownMethod", [](CRawItem& item) { item.method = 77; }, static_cast<Int32>(ItemResult::UnsupportedMethod) },
    { "LocalHeaderMissing", [](CRawItem& item) { item.forcedOffset = 7; }, kDataError },
};

class LyingItem : public testing::TestWithParam<CLieCase> { };

TEST_P(LyingItem, IsReportedAsDamaged)
{
    CRawItem item = DeflatedItem("lie.txt", MakeText(20000, 7));
    GetParam().lie(item);
    COutcome const outcome = OpenAndExtract(BuildZip({ DeflatedItem("first.txt", ToBytes("ok")), item }));
    ASSERT_EQ(outcome.open, S_OK);
    EXPECT_EQ(outcome.extract, S_OK);
    EXPECT_EQ(outcome.items.at(0).result, kOk);
    EXPECT_EQ(outcome.items.at(1).result, GetParam().expected);
    // Whatever got written never exceeds the declared size.
    EXPECT_LE(outcome.items.at(1).data.size(), item.unpackSize);
}

INSTANTIATE_TEST_SUITE_P(Lies, LyingItem, testing::ValuesIn(kLieCases),
                         [](testing::TestParamInfo<CLieCase> const& test) { return std::string(test.param.name); });

TEST(HostileArchive, BombWithSmallDeclaredSizeStopsThere)
{
    // 64 MiB of zeros compress to a few KiB; the directory claims 1000 bytes.
    CRawItem bomb = DeflatedItem("bomb.bin", Bytes(64u << 20, 0));
    bomb.unpackSize = 1000;
    COutcome const outcome = OpenAndExtract(BuildZip({ bomb }));
    ASSERT_EQ(outcome.open, S_OK);
    EXPECT_EQ(outcome.items.at(0).result, kDataError);
    EXPECT_LE(outcome.items.at(0).data.size(), 1000u);
}

TEST(HostileArchive, OverlappingEntriesAreRefused)
{
    // Two directory entries share one local header and its data: the second
    // reading of the same bytes is how overlap bombs multiply their output.
    CRawItem first = DeflatedItem("one.txt", MakeText(3000));
    CRawItem second = first;
    second.name = "two.txt";
    second.forcedOffset = 0;
    COutcome const outcome = OpenAndExtract(BuildZip({ first, second }));
    ASSERT_EQ(outcome.open, S_OK);
    EXPECT_EQ(outcome.items.at(0).result, kOk);
    EXPECT_EQ(outcome.items.at(1).result, kDataError);
}

TEST(HostileArchive, EntryCountBeyondTheDirectoryIsNotAnArchive)
{
    Bytes const archive = BuildZip({ DeflatedItem("a.txt", MakeText(100)) }, UInt16(60000));
    EXPECT_EQ(OpenAndExtract(archive).open, S_FALSE);
}

TEST(HostileArchive, TruncationNeverCrashes)
{
    Bytes const archive = BuildZip({ DeflatedItem("a.txt", MakeText(9000)), DeflatedItem("b.txt", MakeNoise(3000)) });
    for (std::size_t length : { std::size_t(0), std::size_t(3), std::size_t(22), std::size_t(100), archive.size() / 2,
             archive.size() - 23, archive.size() - 1 }) {
        Bytes cut(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length));
        COutcome const outcome = OpenAndExtract(cut);
        // Without its end record nothing says this is an archive.
        EXPECT_EQ(outcome.open, S_FALSE) << length;
    }
}

TEST(HostileArchive, TruncatedDataWithIntactDirectoryIsADataError)
{
    // Cut the data of the last item and move the directory up: the directory
    // still claims the full stored size, which the archive no longer holds.
    CRawItem item = DeflatedItem("cut.bin", MakeNoise(4000));
    item.stored.resize(item.stored.size() / 2);
    COutcome const outcome = OpenAndExtract(BuildZip({ item }));
    ASSERT_EQ(outcome.open, S_OK);
    EXPECT_EQ(outcome.items.at(0).result, kDataError);
}

TEST(HostileArchive, NameTricksAreReportedRaw)
{
    // Leading separators, dot-dot parts, a NUL byte and a 60000-byte name are
    // the extraction engine's business: the reader passes them on unchanged.
    std::string withNul("a\0b.txt", 7);
    std::string const longName(60000, 'n');
    CComPtr<IArchiveReader> reader;
    Bytes const archive = BuildZip({ DeflatedItem("/../../etc/x", ToBytes("1")), DeflatedItem(withNul, ToBytes("2")),
        DeflatedItem(longName, ToBytes("3")) });
    ASSERT_EQ(OpenReader(ZipLibrary(), MemoryStream(archive), reader), S_OK);
    EXPECT_EQ(GetString(reader, 0, kpidPath), L"\\..\\..\\etc\\x");
    EXPECT_EQ(GetString(reader, 1, kpidPath), std::wstring(L"a\0b.txt", 7));
    EXPECT_EQ(GetString(reader, 2, kpidPath)->size(), 60000u);
}

TEST(HostileArchive, NotAZipIsRefused)
{
    for (Bytes const& data : { Bytes {}, ToBytes("PK\x03\x04 but nothing else"), MakeNoise(100000) })
        EXPECT_EQ(OpenAndExtract(data).open, S_FALSE);
}

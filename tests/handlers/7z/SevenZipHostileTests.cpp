// Damaged and hostile 7z archives: headers built byte by byte that state
// counts, sizes and bindings the bytes cannot back, damaged packed data, and
// a header found by fuzzing. Each is refused (or its items fail) without a
// crash, a hang or an allocation of what the header claims.
#include "handlers/7z/SevenZipTestSupport.h"

#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"

#include <gtest/gtest.h>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;
using HandlerTest::CUpdateItem;

namespace {

// Streams info of one packed stream of `packedSize` bytes in one folder with
// one coder `coder` (flags, id and properties) unpacking to `unpackSize`.
Bytes OneFolder(UInt8 packedSize, Bytes const& coder, UInt8 unpackSize)
{
    return Join({ { 0x06, 0x00, 0x01, 0x09, packedSize, 0x00 }, // pack info: at 0, one stream
                  { 0x07, 0x0B, 0x01, 0x00, 0x01 },             // unpack info: one folder of one coder
                  coder,
                  { 0x0C, unpackSize, 0x00 } });               // unpack size; end of the unpack info
}

// A files info of one file named "a".
Bytes OneFile() { return { 0x05, 0x01, 0x11, 0x05, 0x00, 'a', 0, 0, 0, 0x00 }; }

class SevenZipHostile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_7z.IsLoaded()) << m_7z.Error(); }
    CHandlerLibrary m_7z { "7z" };
};

}

TEST_F(SevenZipHostile, HeadersThatClaimWhatTheirBytesCannotHoldAreRefused)
{
    Bytes const packed(16, 0x41);
    Bytes const copyCoder = { 0x01, 0x00 };
    struct Case {
        const char* why;
        Bytes archive;
    } const cases[] = {
        { "2^40 files in a ten-byte header",
          SevenZipAround(packed, { 0x01, 0x05, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00 }) },
        { "2^40 folders",
          SevenZipAround(packed, { 0x01, 0x04, 0x07, 0x0B, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 }) },
        { "coder properties of 2^40 bytes",
          SevenZipAround(packed, Join({ { 0x01, 0x04 },
                                        OneFolder(16, { 0x21, 0x21, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01 }, 16),
                                        { 0x00, 0x00 } })) },
        { "two of three coders bound to each other in a loop, apart from the output",
          SevenZipAround(packed, Join({ { 0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x10, 0x00, 0x07, 0x0B, 0x01, 0x00,
                                          0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, // three Copy coders
                                          0x00, 0x01, 0x01, 0x00 },                 // in 0 <- out 1, in 1 <- out 0
                                        { 0x0C, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00 } })) },
        { "a coder bound to its own output",
          SevenZipAround(packed, Join({ { 0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x10, 0x00, 0x07, 0x0B, 0x01, 0x00,
                                          0x02, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01 },
                                        { 0x0C, 0x10, 0x10, 0x00, 0x00, 0x00 } })) },
        { "a packed stream past the end of the archive",
          SevenZipAround(packed, Join({ { 0x01, 0x04 }, OneFolder(0x7F, copyCoder, 0x7F), { 0x00 }, OneFile(), { 0x00 } })) },
        { "2^40 streams in one folder",
          SevenZipAround(packed, Join({ { 0x01, 0x04 }, OneFolder(16, copyCoder, 16),
                                        { 0x08, 0x0D, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00 }, OneFile(),
                                        { 0x00 } })) },
        { "a packed header that unpacks to 2^40 bytes",
          SevenZipAround(packed, { 0x17, 0x06, 0x00, 0x01, 0x09, 0x10, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00,
                                   0x0C, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00 }) },
        { "a name without its terminating zero",
          SevenZipAround(packed, { 0x01, 0x05, 0x01, 0x11, 0x03, 0x00, 'a', 0x00, 0x00, 0x00 }) },
        { "more files with data than streams",
          SevenZipAround(packed, Join({ { 0x01, 0x04 }, OneFolder(16, copyCoder, 16), { 0x00 },
                                        { 0x05, 0x02, 0x11, 0x09, 0x00, 'a', 0, 0, 0, 'b', 0, 0, 0, 0x00 }, { 0x00 } })) },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        HRESULT const opened = Open7z(m_7z, c.archive, reader);
        EXPECT_TRUE(FAILED(opened)) << c.why << ": " << std::hex << opened;
    }
}

// Each level of a packed header is a stored header packed again; past the
// limit the archive is refused rather than unpacked level after level.
TEST_F(SevenZipHostile, PackedHeadersWithinPackedHeadersEndAtALimit)
{
    auto const wrapped = [](int levels) {
        Bytes header = Join({ { 0x01, 0x05, 0x01, 0x0E, 0x01, 0x80, 0x11, 0x05, 0x00, 'a', 0, 0, 0, 0x00 }, { 0x00 } });
        Bytes packed;
        for (int level = 0; level < levels; ++level) {
            // This level's header is stored after what earlier levels stored.
            Bytes const inner = header;
            UInt64 const at = packed.size();
            packed.insert(packed.end(), inner.begin(), inner.end());
            Bytes next = { 0x17, 0x06 }; // a packed header: pack info at `at`
            PutNumber(next, at);
            next.insert(next.end(), { 0x01, 0x09 }); // one stream, its size
            PutNumber(next, inner.size());
            next.insert(next.end(), { 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00, 0x0C }); // one Copy coder
            PutNumber(next, inner.size());
            next.insert(next.end(), { 0x00, 0x00 });
            header = next;
        }
        return SevenZipAround(packed, header);
    };
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(Open7z(m_7z, wrapped(2), reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, L"a");
    EXPECT_TRUE(FAILED(Open7z(m_7z, wrapped(12), reader)));
}

TEST_F(SevenZipHostile, DamagedArchivesNeverPassAsGood)
{
    CWritten const written = Write7z(m_7z,
                                     { CUpdateItem::File(L"a.bin", HandlerTest::MakeText(60000, 1)),
                                       CUpdateItem::File(L"b.bin", HandlerTest::MakeText(30000, 9)) },
                                     { { L"0", L"LZMA2" } });
    ASSERT_EQ(written.result, S_OK);
    Bytes const good = written.archive;
    Bytes packedFlip = good;
    packedFlip[32 + 2000] ^= 0x20;
    Bytes headerFlip = good;
    headerFlip[good.size() - 10] ^= 0x01;
    Bytes startFlip = good;
    startFlip[14] ^= 0x01;
    struct Case {
        const char* name;
        Bytes archive;
        bool mayOpen;
    } const cases[] = {
        { "packed data", packedFlip, true },
        { "header", headerFlip, false },
        { "start header", startFlip, false },
        { "cut short", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), false },
        { "signature only", Bytes(good.begin(), good.begin() + 6), false },
    };
    for (auto const& c : cases) {
        CComPtr<IArchiveReader> reader;
        HRESULT const opened = Open7z(m_7z, c.archive, reader);
        if (opened != S_OK) {
            EXPECT_TRUE(FAILED(opened) || opened == S_FALSE) << c.name;
            continue;
        }
        ASSERT_TRUE(c.mayOpen) << c.name;
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        ASSERT_EQ(HandlerTest::ExtractAll(reader, true, *callback), S_OK) << c.name;
        bool anyBad = false;
        for (auto const& [index, item] : callback->items)
            anyBad = anyBad || item.result != 0;
        EXPECT_TRUE(anyBad) << c.name;
    }
    CComPtr<IArchiveReader> reader;
    EXPECT_EQ(Open7z(m_7z, HandlerTest::ToBytes("not a 7z archive at all"), reader), S_FALSE);
}

// Encrypted items are listed as such; when the user refuses to give the
// password the extraction ends as cancelled. An archive whose header is
// encrypted cannot be listed without a password, and that is not "damaged".
TEST_F(SevenZipHostile, EncryptedWithoutAPasswordIsNotCalledDamaged)
{
    Bytes const data = HandlerTest::MakeText(3000, 5);
    for (bool encryptHeader : { false, true }) {
        CWritten const written = Write7z(m_7z, { CUpdateItem::File(L"a.txt", data) },
                                         { { L"em", L"AES256" }, { L"he", encryptHeader ? L"on" : L"off" } },
                                         std::wstring(L"pw"));
        ASSERT_EQ(written.result, S_OK);
        CComPtr<IArchiveReader> reader;
        HRESULT const opened = Open7z(m_7z, written.archive, reader);
        if (encryptHeader) {
            EXPECT_TRUE(FAILED(opened));
            EXPECT_NE(opened, kDataErrorResult);
            continue;
        }
        ASSERT_EQ(opened, S_OK);
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].encrypted);
        EXPECT_EQ(items[0].method, L"LZMA2 7zAES");
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback; // no password
        ASSERT_EQ(HandlerTest::ExtractAll(reader, false, *callback), E_ABORT);
    }
}

// A header (found by fuzzing) whose CRCs are right but whose LZMA2 coder
// claims properties of about 6 EiB.
TEST_F(SevenZipHostile, HeaderClaimingHugeCoderPropertiesIsRefused)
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
    HRESULT const opened = Open7z(m_7z, archive, reader);
    EXPECT_TRUE(FAILED(opened) || opened == S_FALSE) << std::hex << opened;
}

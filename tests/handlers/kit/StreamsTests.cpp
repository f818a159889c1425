/*
 * Tests the kit's streams: seeking in a memory stream, windows onto a shared parent stream, a
 * growable write stream, stepping back in buffered input, and CRC-32. Most checks read back bytes
 * made by Sequence, so each byte's value tells its offset. Several tables run in order and each
 * case starts where the one before left the stream.
 */
#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/StreamUtils.h"
#include "platform/base/Win32Errors.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// Byte n holds n modulo 256, because the UInt8 counter wraps after 255.
std::vector<UInt8> Sequence(std::size_t size)
{
    std::vector<UInt8> bytes(size);
    std::iota(bytes.begin(), bytes.end(), UInt8(0));
    return bytes;
}

}

TEST(Streams, SeekOriginsAndErrors)
{
    CComPtr<ISeekReadStream> stream = new CBufferReadStream(Sequence(100));
    struct Case {
        Int64 offset;
        UInt32 origin;
        HRESULT result;
        UInt64 position;
    } const cases[] = {
        { 10, STREAM_SEEK_SET, S_OK, 10 },
        { 5, STREAM_SEEK_CUR, S_OK, 15 },
        { -1, STREAM_SEEK_END, S_OK, 99 },
        { 50, STREAM_SEEK_END, S_OK, 150 }, // past the end is allowed; reads give 0 bytes
        { 0, 3, STG_E_INVALIDFUNCTION, 150 },
        { -151, STREAM_SEEK_CUR, HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK), 150 },
    };
    // The cases share one stream: 10, then +5 gives 15, then end-1 gives 99, then end+50 gives
    // 150. The two refused seeks must leave the position at 150.
    for (auto const& c : cases) {
        UInt64 position = 12345;
        EXPECT_EQ(stream->Seek(c.offset, c.origin, &position), c.result) << c.offset << "/" << c.origin;
        UInt64 now = 0;
        // A zero seek from the current position reads the position back without moving it.
        stream->Seek(0, STREAM_SEEK_CUR, &now);
        EXPECT_EQ(now, c.position);
    }
    UInt8 byte;
    UInt32 got = 7;
    // The stream is left at 150, past its 100 bytes, so the read succeeds but yields nothing.
    EXPECT_EQ(stream->Read(&byte, 1, &got), S_OK);
    EXPECT_EQ(got, 0u);
}

TEST(Streams, WindowShowsOnlyItsBytesWhileParentMoves)
{
    CComPtr<ISeekReadStream> parent = new CBufferReadStream(Sequence(256));
    CComPtr<ISeekReadStream> first = new CSubReadStream(parent, 16, 8);
    CComPtr<ISeekReadStream> second = new CSubReadStream(parent, 200, 100); // runs past the parent's end

    UInt8 a[4], b[4];
    std::size_t done = 0;
    ASSERT_EQ(ReadFully(first, a, 4, &done), S_OK);
    ASSERT_EQ(ReadFully(second, b, 4, &done), S_OK); // moves the shared parent
    ASSERT_EQ(ReadFully(first, a, 4, &done), S_OK);
    // The first window read 16 to 19 and the second window moved the parent to 204; the next read
    // still starts at 20.
    EXPECT_EQ(a[0], 20); // the window kept its own position
    EXPECT_EQ(b[0], 200);

    UInt8 rest[16];
    EXPECT_EQ(ReadFully(first, rest, sizeof(rest), &done), S_OK);
    EXPECT_EQ(done, 0u); // all 8 bytes were read
    // The second window now stands at 20 of its range (parent offset 220), so the final read gets
    // 256-220=36 bytes and not 100.
    EXPECT_EQ(ReadExactly(second, rest, 16), S_OK);
    UInt8 tail[100];
    ASSERT_EQ(ReadFully(second, tail, sizeof(tail), &done), S_OK);
    EXPECT_EQ(done, 256u - 220u); // the parent ends before the window does
}

TEST(Streams, WriteStreamGrowsAndCutsAtSetSize)
{
    CComPtr<CBufferWriteStream> out = new CBufferWriteStream;
    ASSERT_EQ(WriteFully(out, "abcdef", 6), S_OK);
    ASSERT_EQ(out->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(WriteFully(out, "XY", 2), S_OK);
    EXPECT_EQ(std::string(out->Data().begin(), out->Data().end()), "abXYef");
    // Cutting "abXYef" to 3 leaves "abX".
    ASSERT_EQ(out->SetSize(3), S_OK);
    EXPECT_EQ(out->Data().size(), 3u);
}

TEST(Streams, BufferedInputStepsBackWithinAndBeforeItsBuffer)
{
    // 200000 bytes: the 64 KiB buffer refills three times.
    std::vector<UInt8> const bytes = Sequence(200000);
    CComPtr<ISeekReadStream> stream = new CBufferReadStream(bytes);
    CBufferedInput input(stream, 0);
    std::vector<UInt8> piece(70000);
    ASSERT_EQ(input.ReadBytes(piece.data(), piece.size()), S_OK);
    struct Case {
        const char* why;
        std::size_t back;
    } const cases[] = {
        { "within the buffer", 100 },
        { "to the very start of the buffer", 70000 - 65536 },
        { "before the buffer's start", 8 + 70000 - 65536 },
    };
    for (auto const& c : cases) {
        UInt64 const before = input.Position();
        input.Unread(c.back);
        EXPECT_EQ(input.Position(), before - c.back) << c.why;
        std::vector<UInt8> again(c.back);
        ASSERT_EQ(input.ReadBytes(again.data(), again.size()), S_OK) << c.why;
        // Reread bytes must match the source starting at the stepped-back offset.
        EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin() + static_cast<std::ptrdiff_t>(before - c.back))) << c.why;
        EXPECT_EQ(input.Position(), before) << c.why;
    }
}

TEST(Crc32, KnownCheckValues)
{
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". Feeding the text in two parts
    // must give the same result, and no bytes leave the start value 0 unchanged.
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    CCrc32 split;
    split.Update("1234", 4);
    split.Update("56789", 5);
    EXPECT_EQ(split.Value(), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(0, nullptr, 0), 0u);
}

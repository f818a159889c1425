// The PPMd codec: round trips across model orders and memory sizes (tiny
// arenas make the model restart and merge free blocks all the time), streams
// fed in pieces, damaged streams, and byte-for-byte agreement with the PPMd
// streams bsdtar writes into 7z archives, both ways.
#include "handlers/codecs/ppmd/PpmdDecoder.h"
#include "handlers/codecs/ppmd/PpmdEncoder.h"
#include "handlers/common/HandlerTestKit.h"

#include <gtest/gtest.h>

#include <string>

using namespace HandlerTest;

namespace {

Bytes Encode(unsigned order, std::uint32_t memory, Bytes const& data)
{
    CPpmdEncoder encoder(order, memory);
    encoder.Encode(data.data(), data.size());
    encoder.Finish();
    return encoder.Output();
}

struct CDecodeRun {
    CPpmdDecoder::EStatus status { CPpmdDecoder::EStatus::NeedInput };
    Bytes data;
};

// Decodes `size` bytes, handing the input over in pieces of `inStep` bytes
// and taking the output in pieces of `outStep` bytes.
CDecodeRun Decode(unsigned order, std::uint32_t memory, Bytes const& packed, std::size_t size,
                  std::size_t inStep = 1 << 16, std::size_t outStep = 1 << 16)
{
    CPpmdDecoder decoder(order, memory);
    CDecodeRun run;
    run.data.resize(size);
    std::size_t in = 0;
    std::size_t out = 0;
    while (out < size) {
        std::size_t const inSize = std::min(inStep, packed.size() - in);
        std::size_t used = 0;
        std::size_t produced = 0;
        run.status = decoder.Decode(packed.data() + in, inSize, in + inSize == packed.size(), &used,
                                    run.data.data() + out, std::min(outStep, size - out), &produced);
        in += used;
        out += produced;
        if (run.status == CPpmdDecoder::EStatus::DataError || (used == 0 && produced == 0))
            break;
    }
    run.data.resize(out);
    return run;
}

// Text over a vocabulary large enough that an order-6 model of 16 MiB runs
// out of memory after about two megabytes: it merges free blocks and restarts.
Bytes WordText(std::size_t size, unsigned seed)
{
    Bytes noise = MakeNoise(size / 2 + 64 * 1024, seed);
    std::size_t next = 0;
    auto const random = [&] { return noise[next++ % noise.size()]; };
    std::vector<std::string> words(5000);
    for (auto& word : words) {
        std::size_t const length = 2 + random() % 8;
        for (std::size_t i = 0; i < length; ++i)
            word.push_back(static_cast<char>('a' + random() % 26));
    }
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        std::string const& word = words[(random() << 8 | random()) % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(random() % 10 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

Bytes AllByteValues()
{
    Bytes out;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 256; ++i)
            out.push_back(static_cast<UInt8>((i * 37 + round) & 0xFF));
    }
    return out;
}

Bytes Mixed(std::size_t size)
{
    Bytes out = WordText(size / 2, 3);
    Bytes const noise = MakeNoise(size / 4, 4);
    out.insert(out.end(), noise.begin(), noise.end());
    out.insert(out.end(), size / 4, 0x00);
    return out;
}

// The packed stream of the only folder of a 7z archive bsdtar wrote: its
// packed streams start right after the 32-byte start header and end where the
// next header begins (the start header's next-header offset, bytes 12..19).
Bytes PackedStreamOf(Bytes const& archive)
{
    UInt64 offset = 0;
    for (int i = 0; i < 8; ++i)
        offset |= UInt64(archive.at(12 + i)) << (8 * i);
    return Bytes(archive.begin() + 32, archive.begin() + 32 + static_cast<std::ptrdiff_t>(offset));
}

}

TEST(PpmdCodec, RoundTripsAcrossOrdersAndMemorySizes)
{
    struct Case {
        const char* why;
        unsigned order;
        std::uint32_t memory;
        Bytes data;
    } const cases[] = {
        { "nothing at all", 6, 1u << 20, {} },
        { "one byte", 6, 1u << 20, { 0x41 } },
        { "smallest order, smallest arena: restarts all the time", 2, 2048, WordText(60000, 1) },
        { "small arena: free blocks merged and split", 8, 64u << 10, Mixed(200000) },
        { "largest order", 64, 1u << 20, WordText(150000, 2) },
        { "order 32, noise fills the text area", 32, 256u << 10, MakeNoise(120000, 5) },
        { "long run of one byte: binary contexts saturate", 16, 1u << 20, Bytes(300000, 0x7A) },
        { "every byte value in every context", 4, 1u << 20, AllByteValues() },
        { "memory size not a multiple of four", 6, (1u << 20) + 3, WordText(80000, 6) },
    };
    for (auto const& c : cases) {
        Bytes const packed = Encode(c.order, c.memory, c.data);
        ASSERT_GE(packed.size(), 5u) << c.why;
        EXPECT_EQ(packed[0], 0) << c.why << ": a range-coded stream starts with a zero byte";
        CDecodeRun const run = Decode(c.order, c.memory, packed, c.data.size());
        EXPECT_NE(run.status, CPpmdDecoder::EStatus::DataError) << c.why;
        EXPECT_TRUE(run.data == c.data) << c.why;
    }
}

TEST(PpmdCodec, DecodesInputAndOutputGivenInSmallPieces)
{
    Bytes const data = Mixed(40000);
    Bytes const packed = Encode(6, 1u << 20, data);
    struct Case {
        std::size_t inStep;
        std::size_t outStep;
    } const cases[] = { { 1, 1 << 16 }, { 1 << 16, 1 }, { 7, 3 }, { 300, 1000 } };
    for (auto const& c : cases) {
        CDecodeRun const run = Decode(6, 1u << 20, packed, data.size(), c.inStep, c.outStep);
        EXPECT_NE(run.status, CPpmdDecoder::EStatus::DataError) << c.inStep << "/" << c.outStep;
        EXPECT_TRUE(run.data == data) << c.inStep << "/" << c.outStep;
    }
}

TEST(PpmdCodec, DamagedStreamsEndInDataError)
{
    Bytes const data = WordText(30000, 9);
    Bytes const packed = Encode(6, 1u << 20, data);
    Bytes firstByte = packed;
    firstByte[0] = 0x01;
    Bytes allOnes(packed.size(), 0xFF);
    allOnes[0] = 0x00;

    struct Case {
        const char* why;
        Bytes packed;
    } const cases[] = {
        { "a stream never starts with a non-zero byte", firstByte },
        { "cut short by one byte: the decoder needs every byte", Bytes(packed.begin(), packed.end() - 1) },
        { "cut in half", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)) },
        { "the code value 0xFFFFFFFF is never written", allOnes },
        { "empty", {} },
    };
    for (auto const& c : cases) {
        CDecodeRun const run = Decode(6, 1u << 20, c.packed, data.size());
        EXPECT_EQ(run.status, CPpmdDecoder::EStatus::DataError) << c.why;
    }
    // Flipped bits give wrong bytes or an error, and never a crash; the 7z
    // container's CRC is what catches the wrong bytes. (The last bytes of a
    // stream may carry slack, so flips there can pass unnoticed.)
    for (std::size_t at : { std::size_t(1), std::size_t(100), packed.size() / 2 }) {
        Bytes flipped = packed;
        flipped[at] ^= 0x10;
        CDecodeRun const run = Decode(6, 1u << 20, flipped, data.size());
        EXPECT_FALSE(run.status != CPpmdDecoder::EStatus::DataError && run.data == data) << at;
    }
}

// bsdtar writes PPMd with order 6 and 16 MiB of model memory. The text is
// large enough for the model to run out of memory, so merging free blocks and
// restarting are part of what must agree.
TEST(PpmdCodec, MatchesBsdtarByteForByteBothWays)
{
    if (!HaveTool("bsdtar"))
        GTEST_SKIP() << "bsdtar missing";
    Bytes data = WordText(2400000, 11);
    Bytes const noise = MakeNoise(60000, 12);
    data.insert(data.end(), noise.begin(), noise.end());
    data.insert(data.end(), 20000, 0x00);
    CTestFolder folder;
    WriteFileBytes(folder / "input.bin", data);
    CToolResult const made = RunTool({ "bsdtar", "--format", "7zip", "--options", "7zip:compression=ppmd", "-cf",
                                       "theirs.7z", "input.bin" },
                                     folder.Path());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Bytes const theirs = PackedStreamOf(ReadFileBytes(folder / "theirs.7z"));

    Bytes const ours = Encode(6, 16u << 20, data);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);

    CDecodeRun const run = Decode(6, 16u << 20, theirs, data.size());
    EXPECT_NE(run.status, CPpmdDecoder::EStatus::DataError);
    EXPECT_TRUE(run.data == data);
}

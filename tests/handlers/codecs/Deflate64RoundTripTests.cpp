// Encoder output decodes back to the input: across a table of inputs chosen for
// the format's edges, at every level, and whatever the chunk sizes the codec is
// fed with.
#include "Deflate64TestSupport.h"

#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

using namespace Deflate64;
using namespace Deflate64Test;

namespace {

struct SInput {
    char const* name;
    std::function<Bytes()> make;
    // When set, the compressed stream must be smaller than this, which shows
    // the encoder used what the input is there to exercise.
    std::size_t maxCompressed;
};

std::vector<SInput> const& Inputs()
{
    static std::vector<SInput> const inputs {
        { "Empty", [] { return Bytes {}; }, 8 },
        { "OneByte", [] { return Bytes { 0x5A }; }, 0 },
        { "AllByteValues", [] { Bytes b(256); for (unsigned i = 0; i < 256; ++i) b[i] = static_cast<std::uint8_t>(i); return b; }, 0 },
        // Longer than Deflate's longest match: one Deflate64 length-285 match.
        { "RunOf1000", [] { return Bytes(1000, 'a'); }, 12 },
        // Longer than Deflate64's longest match (65538): several long matches.
        { "RunOf200000", [] { return Bytes(200000, 0); }, 40 },
        { "Text", [] { return Text(300000, 1); }, 0 },
        // Incompressible: stored blocks.
        { "Random", [] { return RandomBytes(100000, 2); }, 100000 + 100 },
        // Repeats only Deflate64's distance codes 30 (32769..49152) and 31
        // (49153..65536) reach; the limit is met only if the repeat is coded as matches.
        { "RepeatAtDistance32769", [] { return RepeatAtDistance(32769, 8000, 3); }, 32769 + 600 },
        { "RepeatAtDistance40000", [] { return RepeatAtDistance(40000, 20000, 4); }, 40000 + 600 },
        { "RepeatAtDistance60000", [] { return RepeatAtDistance(60000, 5000, 5); }, 60000 + 600 },
        { "RepeatAtDistance65536", [] { return RepeatAtDistance(65536, 3000, 6); }, 65536 + 600 },
        // Nothing but literals, exactly one and two fills of the encoder's 32768
        // symbols: the last block written before the end is then not the final
        // one, and an empty final block follows.
        { "Literals32768", [] { return NoRepeatedPairs(32768); }, 32768 + 64 },
        { "Literals65536", [] { return NoRepeatedPairs(65536); }, 65536 + 64 },
        // Sizes around the window and the encoder's 256 KiB input buffer.
        { "Text65535", [] { return Text(65535, 7); }, 0 },
        { "Text65536", [] { return Text(65536, 8); }, 0 },
        { "Text65537", [] { return Text(65537, 9); }, 0 },
        { "Mixed262145", [] { return Mixed(262145, 10); }, 0 },
        // Many blocks of all three types, several moves of both windows.
        { "Mixed700000", [] { return Mixed(700000, 11); }, 0 },
    };
    return inputs;
}

class Deflate64AtLevel : public testing::TestWithParam<int> { };

TEST_P(Deflate64AtLevel, EveryInputComesBack)
{
    int const level = GetParam();
    for (SInput const& input : Inputs()) {
        Bytes const original = input.make();
        Bytes stream;
        ASSERT_TRUE(CDeflate64Encoder::EncodeAll(original, stream, level)) << input.name;
        Bytes decoded;
        std::size_t used = 0;
        EError const error = CDeflate64Decoder::DecodeAll(stream, decoded, original.size(), EVariant::Deflate64, &used);
        ASSERT_EQ(error, EError::None) << input.name << ": " << Describe(error);
        EXPECT_EQ(used, stream.size()) << input.name;
        EXPECT_TRUE(decoded == original) << input.name;
        if (input.maxCompressed != 0) {
            EXPECT_LT(stream.size(), input.maxCompressed) << input.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Deflate64AtLevel, testing::Range(1, 10));

TEST(Deflate64RoundTrip, ChunkSizesDoNotChangeTheResult)
{
    Bytes const original = Mixed(300000, 21);
    struct SChunks {
        std::size_t in;
        std::size_t out;
    } const chunks[] = {
        { 1, 1 },
        { 7, 13 },
        // Just over the decoder's fast-loop margin: a code cut at the end of one
        // call is finished by the fast loop in the next.
        { 17, 4096 },
        { 65536, 65536 },
        { original.size(), 1 << 20 },
    };
    for (int level : { 1, 6, 9 }) {
        // Every way of feeding the encoder gives a stream that decodes back...
        Bytes first;
        for (SChunks const encodeChunks : chunks) {
            Bytes const stream = EncodeInChunks(original, level, encodeChunks.in, encodeChunks.out);
            Bytes decoded;
            ASSERT_EQ(CDeflate64Decoder::DecodeAll(stream, decoded, original.size(), EVariant::Deflate64), EError::None);
            ASSERT_TRUE(decoded == original) << "level " << level << ", encoded in " << encodeChunks.in << "/" << encodeChunks.out;
            if (first.empty())
                first = stream;
        }
        // ...and every way of feeding the decoder reads it the same.
        for (SChunks const decodeChunks : chunks) {
            SDecodeResult const result = DecodeInChunks(first, EVariant::Deflate64, decodeChunks.in, decodeChunks.out);
            ASSERT_EQ(result.status, EStatus::StreamEnd) << Describe(result.error);
            EXPECT_EQ(result.inUsed, first.size());
            ASSERT_TRUE(result.output == original)
                << "level " << level << ", decoded in " << decodeChunks.in << "/" << decodeChunks.out;
        }
    }
}

TEST(Deflate64RoundTrip, NiceLengthExtremesStillRoundTrip)
{
    Bytes const original = Mixed(200000, 31);
    for (std::uint32_t niceLength : { 1u, 3u, 257u, 65538u, 1000000u }) {
        for (int level : { 1, 9 }) {
            Bytes stream;
            ASSERT_TRUE(CDeflate64Encoder::EncodeAll(original, stream, level, niceLength));
            Bytes decoded;
            ASSERT_EQ(CDeflate64Decoder::DecodeAll(stream, decoded, original.size(), EVariant::Deflate64), EError::None);
            EXPECT_TRUE(decoded == original) << "nice length " << niceLength << ", level " << level;
        }
    }
}

TEST(Deflate64RoundTrip, HigherLevelsCompressBetter)
{
    Bytes const original = Mixed(400000, 41);
    Bytes fast, best;
    ASSERT_TRUE(CDeflate64Encoder::EncodeAll(original, fast, 1));
    ASSERT_TRUE(CDeflate64Encoder::EncodeAll(original, best, 9));
    EXPECT_LT(best.size(), fast.size());
}

// One Encode() call.
struct SEncodeCall {
    EStatus status;
    std::size_t used;
    std::size_t produced;
};
SEncodeCall EncodeOnce(CDeflate64Encoder& encoder, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, EFlush flush)
{
    SEncodeCall call { EStatus::DataError, 1, 1 };
    call.status = encoder.Encode(in.data(), in.size(), &call.used, out.data(), out.size(), &call.produced, flush);
    return call;
}

TEST(Deflate64RoundTrip, ResetStartsAFreshIdenticalStream)
{
    Bytes const first = Mixed(150000, 51);
    Bytes const second = Text(90000, 52);
    auto encode = [](CDeflate64Encoder& encoder, Bytes const& input) {
        Bytes out(input.size() + 1024);
        SEncodeCall const call = EncodeOnce(encoder, input, out, EFlush::Finish);
        EXPECT_EQ(call.status, EStatus::StreamEnd);
        EXPECT_EQ(call.used, input.size());
        out.resize(call.produced);
        return out;
    };
    CDeflate64Encoder reused(6);
    encode(reused, first);
    reused.Reset();
    Bytes const again = encode(reused, second);
    CDeflate64Encoder fresh(6);
    EXPECT_TRUE(again == encode(fresh, second));
}

TEST(Deflate64RoundTrip, CallsAfterTheEndChangeNothing)
{
    Bytes const input = Text(5000, 61);
    CDeflate64Encoder encoder(6);
    Bytes out(10000);
    ASSERT_EQ(EncodeOnce(encoder, input, out, EFlush::Finish).status, EStatus::StreamEnd);
    SEncodeCall const again = EncodeOnce(encoder, input, out, EFlush::Finish);
    EXPECT_EQ(again.status, EStatus::StreamEnd);
    EXPECT_EQ(again.used, 0u);
    EXPECT_EQ(again.produced, 0u);
}

TEST(Deflate64RoundTrip, EncoderWaitsForInputUntilFinish)
{
    Bytes const input = Text(1000, 71);
    CDeflate64Encoder encoder(6);
    Bytes out(4096);
    SEncodeCall const first = EncodeOnce(encoder, input, out, EFlush::None);
    EXPECT_EQ(first.status, EStatus::NeedInput);
    EXPECT_EQ(first.used, input.size());
    SEncodeCall const finish = EncodeOnce(encoder, {}, std::span(out).subspan(first.produced), EFlush::Finish);
    ASSERT_EQ(finish.status, EStatus::StreamEnd);
    out.resize(first.produced + finish.produced);
    Bytes decoded;
    ASSERT_EQ(CDeflate64Decoder::DecodeAll(out, decoded, input.size(), EVariant::Deflate64), EError::None);
    EXPECT_TRUE(decoded == input);
}


// RFC 1951 gives length symbol 284 the lengths 227..257; a match of 258 must
// not lean on its unused extra-bit value 31 but take Deflate64's symbol 285.
TEST(Deflate64RoundTrip, MatchOf258UsesTheLongLengthSymbol)
{
    Bytes const input(259, 'a'); // a literal, then 258 bytes at distance 1
    CBitStream expected;
    expected.Bits(1, 1)          // BFINAL
        .Bits(1, 2)              // BTYPE 01: fixed codes, the smallest here
        .Code(0x30 + 'a', 8)     // literal 'a'
        .Code(0xC5, 8)           // length symbol 285
        .Bits(255, 16)           // length 3 + 255 = 258
        .Code(0, 5)              // distance symbol 0: distance 1
        .Code(0, 7);             // end of block
    Bytes const expectedStream = expected.Finish();
    for (int level : { 1, 6, 9 }) {
        Bytes stream;
        ASSERT_TRUE(CDeflate64Encoder::EncodeAll(input, stream, level));
        EXPECT_TRUE(stream == expectedStream) << "level " << level;
    }
}

}

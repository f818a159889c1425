// The decoder on streams made by hand (Deflate64's long lengths and far
// distances, and every kind of damage), on zlib's Deflate output, on truncated
// input, and at the edges of its calling contract.
#include "Deflate64TestSupport.h"

#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"
#include "tests/support/RawDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <map>
#include <functional>
#include <string>
#include <utility>

using namespace Deflate64;
using namespace Deflate64Test;

namespace {

// Fixed-code symbols (RFC 1951 section 3.2.6), most significant bit first.
constexpr unsigned kFixedLiteralBase = 0x30;      // literals 0-143: 8 bits from 00110000
constexpr std::uint32_t kFixedEndOfBlock = 0;     // 256: 0000000, 7 bits
constexpr std::uint32_t kFixedLength257 = 1;      // 257: 0000001, 7 bits
constexpr std::uint32_t kFixedSymbol280 = 0xC0;   // 280-287: 8 bits from 11000000

CBitStream& FixedLiteral(CBitStream& s, std::uint8_t literal)
{
    return literal < 144 ? s.Code(kFixedLiteralBase + literal, 8) : s.Code(0x190 + literal - 144, 9);
}

Bytes Reference(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> matches, Bytes history)
{
    for (auto [length, distance] : matches) {
        for (std::uint32_t i = 0; i < length; ++i)
            history.push_back(history[history.size() - distance]);
    }
    return history;
}

TEST(Deflate64Decoder, HandMadeStreamWithLongLengthsAndFarDistances)
{
    Bytes const stored { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K' };
    CBitStream s;
    s.Bits(0, 1)                       // BFINAL 0
        .Bits(0, 2)                    // BTYPE 00: stored
        .Align()                       // stored data starts on a byte boundary
        .Bits(11, 16)                  // LEN 11
        .Bits(~11u & 0xFFFF, 16);      // NLEN, its complement
    for (std::uint8_t byte : stored)
        s.Byte(byte);                  // the 11 stored bytes
    s.Bits(1, 1)                       // BFINAL 1
        .Bits(1, 2)                    // BTYPE 01: fixed Huffman codes
        .Code(kFixedSymbol280 + 5, 8)  // length symbol 285
        .Bits(65535, 16)               // 16 extra bits: length 3 + 65535 = 65538
        .Code(6, 5)                    // distance symbol 6: base 9, 2 extra bits
        .Bits(2, 2)                    // distance 11
        .Code(kFixedSymbol280 + 5, 8)  // length symbol 285
        .Bits(997, 16)                 // length 1000
        .Code(31, 5)                   // distance symbol 31: base 49153, 14 extra bits
        .Bits(2, 14)                   // distance 49155
        .Code(kFixedSymbol280 + 5, 8)  // length symbol 285
        .Bits(0, 16)                   // length 3
        .Code(30, 5)                   // distance symbol 30: base 32769, 14 extra bits
        .Bits(16383, 14)               // distance 49152
        .Code(kFixedEndOfBlock, 7);    // end of block
    Bytes const stream = s.Finish();
    Bytes const expected = Reference({ { 65538, 11 }, { 1000, 49155 }, { 3, 49152 } }, stored);

    for (std::size_t chunk : { std::size_t { 1 }, stream.size() }) {
        SDecodeResult const result = DecodeInChunks(stream, EVariant::Deflate64, chunk, chunk == 1 ? 1 : 1 << 20);
        ASSERT_EQ(result.status, EStatus::StreamEnd) << Describe(result.error);
        EXPECT_EQ(result.inUsed, stream.size());
        EXPECT_TRUE(result.output == expected);
    }
    // In Deflate, 285 is length 258 without extra bits; the next bits then read
    // as distance symbol 31, which Deflate does not have.
    SDecodeResult const deflate = DecodeInChunks(stream, EVariant::Deflate, stream.size(), 1 << 20);
    EXPECT_EQ(deflate.status, EStatus::DataError);
    EXPECT_EQ(deflate.error, EError::InvalidSymbol);
}

// The canonical code of a list of code lengths (RFC 1951 section 3.2.2), most
// significant bit first.
std::vector<std::uint32_t> CanonicalCodes(std::vector<std::uint8_t> const& lengths)
{
    std::array<std::uint32_t, 16> count {}, next {};
    for (auto length : lengths)
        ++count[length];
    count[0] = 0;
    for (unsigned bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
    return codes;
}

struct SCodeLengthItem {
    unsigned symbol;
    unsigned extra;
};

// A dynamic block header: the code-length code given by its lengths (per
// symbol 0..18), then the code lengths as code-length symbols.
void DynamicHeader(CBitStream& s, unsigned hlit, unsigned hdist, std::map<unsigned, std::uint8_t> codeLengthLengths,
                   std::vector<SCodeLengthItem> const& items)
{
    static constexpr unsigned kOrder[] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    std::vector<std::uint8_t> lengths(19);
    unsigned hclen = 4;
    for (unsigned i = 0; i < 19; ++i) {
        lengths[kOrder[i]] = codeLengthLengths[kOrder[i]];
        if (lengths[kOrder[i]] != 0)
            hclen = std::max(hclen, i + 1);
    }
    s.Bits(hlit - 257, 5)   // HLIT
        .Bits(hdist - 1, 5) // HDIST
        .Bits(hclen - 4, 4); // HCLEN
    for (unsigned i = 0; i < hclen; ++i)
        s.Bits(lengths[kOrder[i]], 3); // code-length code lengths, in the RFC's order
    std::vector<std::uint32_t> const codes = CanonicalCodes(lengths);
    for (SCodeLengthItem const item : items) {
        s.Code(codes[item.symbol], lengths[item.symbol]);
        if (item.symbol == 16)
            s.Bits(item.extra, 2);
        else if (item.symbol == 17)
            s.Bits(item.extra, 3);
        else if (item.symbol == 18)
            s.Bits(item.extra, 7);
    }
}

// Literal/length lengths 'A' = 1 and end-of-block = 1, one distance code of
// length 1, with code-length symbols 0, 1, 17 and 18 of two bits each.
std::map<unsigned, std::uint8_t> const kFourCodeLengthSymbols { { 0, 2 }, { 1, 2 }, { 17, 2 }, { 18, 2 } };
std::vector<SCodeLengthItem> const kAAndEndOfBlock {
    { 18, 54 },  // 65 zeros: symbols 0..64
    { 1, 0 },    // 'A' (65): length 1
    { 18, 127 }, // 138 zeros: 66..203
    { 18, 41 },  // 52 zeros: 204..255
    { 1, 0 },    // end of block: length 1
    { 1, 0 },    // distance symbol 0: length 1
};

Bytes DynamicStream(unsigned hlit, std::map<unsigned, std::uint8_t> const& codeLengthLengths,
                    std::vector<SCodeLengthItem> const& items, std::function<void(CBitStream&)> const& data)
{
    CBitStream s;
    s.Bits(1, 1)      // BFINAL
        .Bits(2, 2);  // BTYPE 10: dynamic Huffman codes
    DynamicHeader(s, hlit, 1, codeLengthLengths, items);
    data(s);
    return s.Finish();
}

// 'A', 'A', end of block in the code of kAAndEndOfBlock: 'A' = 0, end = 1.
void TwoAsAndEnd(CBitStream& s)
{
    s.Code(0, 1).Code(0, 1).Code(1, 1);
}

// A fixed-code block: 'q', 'r', then a match of length 3 at distance 1..4.
Bytes TwoLiteralsAndAMatch(unsigned distance)
{
    CBitStream s;
    s.Bits(1, 1).Bits(1, 2); // BFINAL, BTYPE 01: fixed codes
    FixedLiteral(s, 'q');
    FixedLiteral(s, 'r');
    s.Code(kFixedLength257, 7)      // length 3
        .Code(distance - 1, 5)      // distance symbols 0..3 are distances 1..4
        .Code(kFixedEndOfBlock, 7);
    return s.Finish();
}

struct SStreamCase {
    char const* name;
    std::function<Bytes()> make;
    EVariant variant;
    EError expected;   // None: the stream is valid and decodes to output
    std::string output;
};

std::vector<SStreamCase> const& StreamCases()
{
    static std::vector<SStreamCase> const cases {
        { "DynamicBlockDecodes", [] { return DynamicStream(257, kFourCodeLengthSymbols, kAAndEndOfBlock, TwoAsAndEnd); },
          EVariant::Deflate64, EError::None, "AA" },
        { "NoDistanceCodeIsFineWhenNoneIsUsed", [] {
              auto items = kAAndEndOfBlock;
              items.back() = { 0, 0 }; // distance symbol 0: length 0
              return DynamicStream(257, kFourCodeLengthSymbols, items, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::None, "AA" },
        { "BlockType3", [] { return CBitStream().Bits(1, 1).Bits(3, 2).Finish(); }, EVariant::Deflate64,
          EError::InvalidBlockType, "" },
        { "StoredLengthWithoutItsComplement", [] {
              return CBitStream().Bits(1, 1).Bits(0, 2).Align().Bits(5, 16).Bits(5, 16).Finish();
          },
          EVariant::Deflate64, EError::StoredLengthMismatch, "" },
        { "RepeatBeforeTheFirstLength", [] {
              std::vector<SCodeLengthItem> items { { 16, 0 } }; // repeat the previous length: there is none
              items.insert(items.end(), kAAndEndOfBlock.begin(), kAAndEndOfBlock.end());
              return DynamicStream(257, { { 0, 2 }, { 1, 2 }, { 16, 2 }, { 18, 2 } }, items, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::RepeatWithoutPrevious, "" },
        { "OverSubscribedCodeLengthCode", [] {
              // Three one-bit codes.
              return DynamicStream(257, { { 0, 1 }, { 1, 1 }, { 18, 1 } }, kAAndEndOfBlock, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::OverSubscribedCode, "" },
        { "IncompleteCodeLengthCode", [] {
              // Three two-bit codes leave one unused.
              return DynamicStream(257, { { 0, 2 }, { 1, 2 }, { 18, 2 } }, kAAndEndOfBlock, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::IncompleteCode, "" },
        { "OverSubscribedLiteralCode", [] {
              // 'A', 'B' and end of block all one bit long.
              return DynamicStream(257, kFourCodeLengthSymbols,
                                   { { 18, 54 }, { 1, 0 }, { 1, 0 }, { 18, 127 }, { 18, 40 }, { 1, 0 }, { 1, 0 } },
                                   TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::OverSubscribedCode, "" },
        { "IncompleteLiteralCode", [] {
              // 'A' one bit, end of block two bits: one two-bit code unused.
              return DynamicStream(257, { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 18, 2 } },
                                   { { 18, 54 }, { 1, 0 }, { 18, 127 }, { 18, 41 }, { 2, 0 }, { 1, 0 } }, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::IncompleteCode, "" },
        { "NoEndOfBlockCode", [] {
              return DynamicStream(257, kFourCodeLengthSymbols,
                                   { { 18, 54 }, { 1, 0 }, { 1, 0 }, { 18, 127 }, { 18, 41 }, { 1, 0 } }, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::MissingEndOfBlock, "" },
        { "RepeatPastTheLastLength", [] {
              return DynamicStream(257, kFourCodeLengthSymbols, { { 18, 54 }, { 1, 0 }, { 18, 127 }, { 18, 127 } },
                                   TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::CodeLengthsOverrun, "" },
        { "MoreThan286LiteralLengthCodes", [] {
              return DynamicStream(287, kFourCodeLengthSymbols, kAAndEndOfBlock, TwoAsAndEnd);
          },
          EVariant::Deflate64, EError::TooManyCodes, "" },
        { "LiteralLengthSymbol286", [] {
              CBitStream s;
              s.Bits(1, 1).Bits(1, 2).Code(kFixedSymbol280 + 6, 8);
              return s.Finish();
          },
          EVariant::Deflate64, EError::InvalidSymbol, "" },
        { "DistanceSymbol30InDeflate", [] {
              CBitStream s;
              s.Bits(1, 1).Bits(1, 2);
              FixedLiteral(s, 'x');
              s.Code(kFixedLength257, 7).Code(30, 5).Bits(0, 14);
              return s.Finish();
          },
          EVariant::Deflate, EError::InvalidSymbol, "" },
        { "Length285Is258InDeflate", [] {
              CBitStream s;
              s.Bits(1, 1).Bits(1, 2);
              FixedLiteral(s, 'x');
              s.Code(kFixedSymbol280 + 5, 8) // 285: length 258, no extra bits
                  .Code(0, 5)                 // distance 1
                  .Code(kFixedEndOfBlock, 7);
              return s.Finish();
          },
          EVariant::Deflate, EError::None, std::string(259, 'x') },
        { "DistanceToTheFirstByte", [] { return TwoLiteralsAndAMatch(2); }, EVariant::Deflate64, EError::None, "qrqrq" },
        { "DistanceBeforeTheFirstByte", [] { return TwoLiteralsAndAMatch(3); }, EVariant::Deflate64,
          EError::DistanceTooFar, "" },
        { "NoDistanceCodeButADistance", [] {
              // 'A' one bit, end of block and length 3 (257) two bits each, no
              // distance code at all; the data is 'A', a match, 'A', end.
              return DynamicStream(258, { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 18, 2 } },
                                   { { 18, 54 }, { 1, 0 }, { 18, 127 }, { 18, 41 }, { 2, 0 }, { 2, 0 }, { 0, 0 } },
                                   [](CBitStream& s) { s.Code(0, 1).Code(3, 2).Code(0, 1).Code(2, 2); });
          },
          EVariant::Deflate64, EError::InvalidSymbol, "" },
    };
    return cases;
}

TEST(Deflate64Decoder, HandMadeStreamsDecodeOrFailAsExpected)
{
    for (SStreamCase const& c : StreamCases()) {
        Bytes const stream = c.make();
        // With trailing bytes the fast loop takes part, and a valid stream
        // must still end exactly where it ends.
        Bytes const padded = [&] {
            Bytes bytes = stream;
            bytes.insert(bytes.end(), 64, 0xA5);
            return bytes;
        }();
        for (Bytes const* input : { &stream, &padded }) {
            for (std::size_t chunk : { std::size_t { 1 }, input->size() }) {
                SDecodeResult const result = DecodeInChunks(*input, c.variant, chunk, chunk == 1 ? 1 : 1 << 20);
                std::string const where = std::string(c.name) + (input == &padded ? " padded" : "") + ", chunk " + std::to_string(chunk);
                if (c.expected == EError::None) {
                    EXPECT_EQ(result.status, EStatus::StreamEnd) << where << ": " << Describe(result.error);
                    EXPECT_EQ(result.inUsed, stream.size()) << where;
                    EXPECT_EQ(std::string(result.output.begin(), result.output.end()), c.output) << where;
                } else {
                    EXPECT_EQ(result.status, EStatus::DataError) << where;
                    EXPECT_EQ(Describe(result.error), Describe(c.expected)) << where;
                }
            }
        }
    }
}

TEST(Deflate64Decoder, AfterADataErrorEveryCallFails)
{
    Bytes const stream = CBitStream().Bits(1, 1).Bits(3, 2).Finish();
    CDeflate64Decoder decoder;
    Bytes out(16);
    std::size_t used = 0, produced = 0;
    ASSERT_EQ(decoder.Decode(stream.data(), stream.size(), &used, out.data(), out.size(), &produced), EStatus::DataError);
    Bytes valid;
    ASSERT_TRUE(CDeflate64Encoder::EncodeAll(Text(100, 1), valid));
    EXPECT_EQ(decoder.Decode(valid.data(), valid.size(), &used, out.data(), out.size(), &produced), EStatus::DataError);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(produced, 0u);
    decoder.Reset();
    Bytes big(200);
    EXPECT_EQ(decoder.Decode(valid.data(), valid.size(), &used, big.data(), big.size(), &produced), EStatus::StreamEnd);
    EXPECT_EQ(produced, 100u);
}

// zlib writes every Deflate feature except the Deflate64 extensions.
TEST(Deflate64Decoder, ReadsZlibDeflateInDeflateMode)
{
    Bytes const input = Mixed(400000, 7);
    struct SZlibCase {
        int level;
        int windowBits;
        int strategy;
    } const cases[] = {
        { 0, 15, Z_DEFAULT_STRATEGY },  // stored blocks only
        { 1, 15, Z_DEFAULT_STRATEGY },
        { 6, 15, Z_DEFAULT_STRATEGY },
        { 9, 15, Z_DEFAULT_STRATEGY },
        { 9, 9, Z_DEFAULT_STRATEGY },   // a small window
        { 6, 15, Z_HUFFMAN_ONLY },      // no matches
        { 6, 15, Z_RLE },               // distance 1 only
        { 6, 15, Z_FIXED },             // fixed codes only
    };
    for (SZlibCase const c : cases) {
        Bytes const stream = RawDeflate(input, c.level, c.windowBits, c.strategy);
        Bytes decoded;
        std::size_t used = 0;
        EError const error = CDeflate64Decoder::DecodeAll(stream, decoded, input.size(), EVariant::Deflate, &used);
        EXPECT_EQ(error, EError::None) << "level " << c.level << " strategy " << c.strategy << ": " << Describe(error);
        EXPECT_EQ(used, stream.size());
        EXPECT_TRUE(decoded == input) << "level " << c.level << " strategy " << c.strategy;
    }
}

// Sync and full flushes put empty stored blocks and block boundaries in the
// middle; one-byte calls take every resumption point.
TEST(Deflate64Decoder, ReadsFlushedZlibStreamsOneByteAtATime)
{
    Bytes const input = Mixed(120000, 8);
    std::vector<CDeflatePiece> pieces;
    for (std::size_t i = 0; i < 7; ++i)
        pieces.push_back({ input.size() / 7, i % 2 ? Z_SYNC_FLUSH : Z_FULL_FLUSH });
    Bytes const stream = RawDeflatePieces(input, pieces);
    Bytes trailing = stream;
    trailing.insert(trailing.end(), { 1, 2, 3 });

    SDecodeResult const result = DecodeInChunks(trailing, EVariant::Deflate, 1, 1);
    ASSERT_EQ(result.status, EStatus::StreamEnd) << Describe(result.error);
    EXPECT_EQ(result.inUsed, stream.size());
    EXPECT_TRUE(result.output == input);
}

// Every prefix of a valid stream just asks for more input: never an error,
// never an early end, never a read past what it was given (ASan watches).
TEST(Deflate64Decoder, EveryTruncationAsksForMoreInput)
{
    // Text (a dynamic block) and a run longer than the longest match.
    Bytes input = Text(6000, 9);
    input.insert(input.end(), 70000, 'r');
    Bytes deflate64Stream;
    ASSERT_TRUE(CDeflate64Encoder::EncodeAll(input, deflate64Stream, 6));
    // zlib with a full flush: two blocks around an empty stored block.
    Bytes const text = Text(5000, 10);
    Bytes const deflateStream = RawDeflatePieces(text, { { 2500, Z_FULL_FLUSH }, { 2500, Z_FINISH } });

    struct SCase {
        Bytes const& stream;
        EVariant variant;
    } const cases[] = { { deflate64Stream, EVariant::Deflate64 }, { deflateStream, EVariant::Deflate } };
    for (SCase const& c : cases) {
        CDeflate64Decoder decoder(c.variant);
        Bytes out(1 << 17);
        for (std::size_t size = 0; size < c.stream.size(); ++size) {
            decoder.Reset();
            // The prefix sits at the end of a heap copy, so a read past it is caught.
            Bytes const prefix(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(size));
            std::size_t used = 0, produced = 0;
            EStatus const status = decoder.Decode(prefix.data(), prefix.size(), &used, out.data(), out.size(), &produced);
            ASSERT_EQ(status, EStatus::NeedInput) << "prefix of " << size << " bytes: " << Describe(decoder.Error());
            ASSERT_EQ(used, size);
        }
        Bytes decoded;
        EXPECT_EQ(CDeflate64Decoder::DecodeAll(Bytes(c.stream.begin(), c.stream.end() - 1), decoded, 1 << 17, c.variant),
                  EError::TruncatedInput);
    }
}

TEST(Deflate64Decoder, WholeBufferDecodeStopsAtTheOutputLimit)
{
    // About 20 bytes that expand to 200000.
    Bytes const input(200000, 0);
    Bytes stream;
    ASSERT_TRUE(CDeflate64Encoder::EncodeAll(input, stream, 6));
    Bytes decoded;
    EXPECT_EQ(CDeflate64Decoder::DecodeAll(stream, decoded, input.size() - 1, EVariant::Deflate64),
              EError::OutputLimitExceeded);
    EXPECT_LE(decoded.size(), input.size());
    EXPECT_EQ(CDeflate64Decoder::DecodeAll(stream, decoded, input.size(), EVariant::Deflate64), EError::None);
    EXPECT_EQ(decoded.size(), input.size());
}

}

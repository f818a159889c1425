// Length-limited code lengths: optimal under the limit (checked against an
// exhaustive search on small alphabets), always complete, never over the limit.
#include "handlers/codecs/deflate64/HuffmanCodeBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace Deflate64;

namespace {

// Sum of 2^-length over the used symbols, scaled by 2^15.
std::uint32_t KraftSum(std::vector<std::uint8_t> const& lengths)
{
    // Zero lengths mark unused symbols and add nothing; a used length must lie in 1..15 for the
    // shift to stay in range. Lengths {1, 2, 2, 0} give 16384 + 8192 + 8192 = 32768, the value a
    // complete code reaches.
    std::uint32_t sum = 0;
    for (auto length : lengths) {
        if (length != 0)
            sum += 1u << (15 - length);
    }
    return sum;
}

// Total encoded bits: each symbol's frequency times its length, summed in 64 bits so large counts
// cannot wrap.
std::uint64_t Cost(std::vector<std::uint32_t> const& frequencies, std::vector<std::uint8_t> const& lengths)
{
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        cost += std::uint64_t { frequencies[i] } * lengths[i];
    return cost;
}

// The cheapest prefix code with lengths of at most maxBits, by trying every
// assignment of lengths that satisfies Kraft's inequality.
std::uint64_t BestCostByExhaustiveSearch(std::vector<std::uint32_t> const& frequencies, unsigned maxBits)
{
    std::uint64_t best = UINT64_MAX;
    std::vector<std::uint8_t> lengths(frequencies.size());
    std::function<void(std::size_t, std::uint32_t)> search = [&](std::size_t symbol, std::uint32_t kraft) {
        // Prunes a partial assignment as soon as it exceeds 2^15, so only lengths that satisfy
        // Kraft's inequality reach the leaf and get scored.
        if (kraft > (1u << 15))
            return;
        if (symbol == frequencies.size()) {
            best = std::min(best, Cost(frequencies, lengths));
            return;
        }
        // Every symbol gets at least one bit, so the search treats all symbols as used; the
        // callers' frequencies are never zero. The tree has maxBits^count leaves, at most 5^7 =
        // 78125 here.
        for (unsigned length = 1; length <= maxBits; ++length) {
            lengths[symbol] = static_cast<std::uint8_t>(length);
            search(symbol + 1, kraft + (1u << (15 - length)));
        }
    };
    search(0, 0);
    return best;
}

std::vector<std::uint8_t> Build(std::vector<std::uint32_t> const& frequencies, unsigned maxBits)
{
    CHuffmanCodeBuilder builder;
    std::vector<std::uint8_t> lengths(frequencies.size());
    builder.BuildLengths(frequencies, maxBits, lengths);
    return lengths;
}

TEST(HuffmanCodeBuilder, LengthsAreOptimalUnderTheLimit)
{
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        // Two to seven symbols under a limit of three to five bits: 2^3 = 8 three-bit codes
        // already cover seven symbols, so a code within the limit always exists.
        std::size_t const count = 2 + random() % 6;
        unsigned const maxBits = 3 + random() % 3;
        std::vector<std::uint32_t> frequencies(count);
        for (auto& frequency : frequencies)
            frequency = 1 + (random() % 4 == 0 ? random() % 10000 : random() % 20); // skewed, so the limit binds
        std::vector<std::uint8_t> const lengths = Build(frequencies, maxBits);
        EXPECT_EQ(Cost(frequencies, lengths), BestCostByExhaustiveSearch(frequencies, maxBits)) << "round " << round;
        // Matching the optimal cost alone would still allow an incomplete code, so completeness is
        // checked separately.
        EXPECT_EQ(KraftSum(lengths), 1u << 15) << "round " << round;
    }
}

TEST(HuffmanCodeBuilder, FibonacciWeightsAreCutToFifteenBitsAndStayComplete)
{
    // Unlimited Huffman coding of Fibonacci weights gives a code 29 bits deep.
    std::vector<std::uint32_t> frequencies(30);
    frequencies[0] = frequencies[1] = 1;
    for (std::size_t i = 2; i < frequencies.size(); ++i)
        frequencies[i] = frequencies[i - 1] + frequencies[i - 2];
    // Thirty symbols fit even seven bits, because 2^7 = 128; both limits are far below the
    // unlimited depth, so the limiting step always has to run.
    for (unsigned maxBits : { 15u, 7u }) {
        std::vector<std::uint8_t> const lengths = Build(frequencies, maxBits);
        for (auto length : lengths) {
            EXPECT_GE(length, 1);
            EXPECT_LE(length, maxBits);
        }
        EXPECT_EQ(KraftSum(lengths), 1u << 15);
    }
}

TEST(HuffmanCodeBuilder, FewerThanTwoUsedSymbolsStillMakeACompleteCode)
{
    struct SCase {
        std::vector<std::uint32_t> frequencies;
        std::vector<std::uint8_t> lengths;
    } const cases[] = {
        { { 0, 0, 0, 0 }, { 1, 1, 0, 0 } },
        { { 0, 0, 7, 0 }, { 1, 0, 1, 0 } },
        { { 9, 0, 0, 0 }, { 1, 1, 0, 0 } },
        { { 0, 3, 0, 5 }, { 0, 1, 0, 1 } },
    };
    // With no used symbol, symbols 0 and 1 get one bit each; with one used symbol, the lowest
    // other index joins it, so the code is still complete.
    for (SCase const& c : cases)
        EXPECT_EQ(Build(c.frequencies, 15), c.lengths);
}

TEST(HuffmanCodeBuilder, FullAlphabetWithRandomCounts)
{
    std::mt19937 random(9);
    std::vector<std::uint32_t> frequencies(kNumUsableLitLenSymbols);
    // About a third of the counts are forced to zero, and the modulo can also give zero; a zero
    // count must give length 0 and any other count a non-zero length.
    for (auto& frequency : frequencies)
        frequency = random() % 3 == 0 ? 0 : random() % 100000;
    std::vector<std::uint8_t> const lengths = Build(frequencies, kMaxCodeBits);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_EQ(lengths[i] != 0, frequencies[i] != 0) << "symbol " << i;
    EXPECT_EQ(KraftSum(lengths), 1u << 15);
}

TEST(HuffmanCodeBuilder, CanonicalCodesFollowTheRfcExample)
{
    // RFC 1951 section 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give the codes
    // 010, 011, 100, 101, 110, 00, 1110, 1111; ours come bit-reversed.
    std::vector<std::uint8_t> const lengths { 3, 3, 3, 3, 3, 2, 4, 4 };
    std::vector<std::uint16_t> codes(lengths.size());
    CHuffmanCodeBuilder::AssignCodes(lengths, codes);
    // Each value is the RFC code with its bits reversed, e.g. 011 becomes 110 and 1110 becomes
    // 0111; the palindromes 010 and 101 stay the same.
    std::vector<std::uint16_t> const expected { 0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111 };
    EXPECT_EQ(codes, expected);
}

}

// Constants, tables and record layouts of the PPMd variant H model as the 7z
// format uses it (method 03 04 01; properties: one byte model order, then the
// model memory size as a 32-bit little-endian number).
//
// The model keeps its contexts, symbol statistics and the text of recent
// symbols in one arena addressed by 32-bit offsets; every record is laid out
// exactly as the algorithm defines it (12-byte units, 6-byte symbol states),
// because the moment the arena runs out, which restarts the model, is part of
// the coded stream: an encoder and a decoder agree only if they fill their
// arena identically.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Ppmd {

constexpr unsigned kMinOrder = 2;
constexpr unsigned kMaxOrder = 64;
constexpr std::uint32_t kMinMemory = 1u << 11;
constexpr std::uint32_t kMaxMemory = 0xFFFFFFFFu - 12 * 3;

// Statistics and adaptation constants of the model.
constexpr unsigned kMaxFrequency = 124;
constexpr unsigned kIntervalBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinaryTotalBits = kIntervalBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntervalBits;
constexpr unsigned kBinaryScale = 1u << kBinaryTotalBits;

// Memory is handed out in units of 12 bytes, in 38 block sizes (1..4 units in
// steps of 1, then steps of 2, 3 and finally 4 up to 128 units).
constexpr std::uint32_t kUnitSize = 12;
constexpr unsigned kIndexCount = 4 + 4 + 4 + 26;

struct CTables {
    std::array<std::uint8_t, kIndexCount> indexToUnits {};
    std::array<std::uint8_t, 128> unitsToIndex {};
    // Number of symbols of a context -> row of the escape estimators.
    std::array<std::uint8_t, 256> statsToSeeRow {};
    // Number of symbols of the suffix -> column offset of a binary context.
    std::array<std::uint8_t, 256> statsToBinaryColumn {};
    // 8 for symbols of 0x40 and above: the models treat such bytes as "text-like".
    std::array<std::uint8_t, 256> highBitsFlag {};
};

constexpr CTables MakeTables()
{
    CTables t;
    unsigned units = 0;
    for (unsigned i = 0; i < kIndexCount; ++i) {
        unsigned const step = i < 12 ? i / 4 + 1 : 4;
        for (unsigned s = 0; s < step; ++s)
            t.unitsToIndex[units++] = static_cast<std::uint8_t>(i);
        t.indexToUnits[i] = static_cast<std::uint8_t>(units);
    }
    t.statsToBinaryColumn[0] = 0;
    t.statsToBinaryColumn[1] = 2;
    for (unsigned i = 2; i < 11; ++i)
        t.statsToBinaryColumn[i] = 4;
    for (unsigned i = 11; i < 256; ++i)
        t.statsToBinaryColumn[i] = 6;
    // Rows 0, 1, 2 for one to three symbols, then runs that grow by one each.
    unsigned row = 0;
    for (; row < 3; ++row)
        t.statsToSeeRow[row] = static_cast<std::uint8_t>(row);
    unsigned run = 1;
    unsigned left = 1;
    for (unsigned i = 3; i < 256; ++i) {
        t.statsToSeeRow[i] = static_cast<std::uint8_t>(row);
        if (--left == 0) {
            left = ++run;
            ++row;
        }
    }
    for (unsigned i = 0; i < 256; ++i)
        t.highBitsFlag[i] = i < 0x40 ? 0 : 8;
    return t;
}

inline constexpr CTables kTables = MakeTables();

// Escape estimate that a freshly split binary context starts from, by the
// probability of its last binary escape.
inline constexpr std::array<std::uint8_t, 16> kExpEscape = { 25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2 };
// Initial escape probabilities of binary contexts.
inline constexpr std::array<std::uint16_t, 8> kInitBinaryEscape = { 0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                                                    0x64A1, 0x5ABC, 0x6632, 0x6051 };

// A binary context's probability after its symbol came (hit) or not (miss):
// it moves by 1/128 of the distance to the bound, rounded.
constexpr std::uint16_t BinaryHit(unsigned probability)
{
    return static_cast<std::uint16_t>(probability + kInterval - ((probability + (1u << (kPeriodBits - 2))) >> kPeriodBits));
}
constexpr std::uint16_t BinaryMiss(unsigned probability)
{
    return static_cast<std::uint16_t>(probability - ((probability + (1u << (kPeriodBits - 2))) >> kPeriodBits));
}

constexpr unsigned UnitsToIndex(unsigned units) { return kTables.unitsToIndex[units - 1]; }
constexpr unsigned IndexToUnits(unsigned index) { return kTables.indexToUnits[index]; }

// One symbol of a context: the byte, its frequency and the context that
// follows it (or, while that context does not exist yet, the place in the text
// where the symbol was seen). The successor is kept as two 16-bit halves so
// that the record is 6 bytes with 2-byte alignment.
struct [[gnu::may_alias]] CState {
    std::uint8_t symbol;
    std::uint8_t frequency;
    std::uint16_t successorLow;
    std::uint16_t successorHigh;

    std::uint32_t Successor() const { return successorLow | (std::uint32_t(successorHigh) << 16); }
    void SetSuccessor(std::uint32_t ref)
    {
        successorLow = static_cast<std::uint16_t>(ref);
        successorHigh = static_cast<std::uint16_t>(ref >> 16);
    }
};
static_assert(sizeof(CState) == 6);

// A context (one unit). A context with a single symbol keeps that symbol's
// state in place of its frequency sum and stats reference.
struct [[gnu::may_alias]] CContext {
    std::uint16_t statCount;
    std::uint16_t frequencySum;
    std::uint32_t stats;
    std::uint32_t suffix;

    CState* OneState() { return reinterpret_cast<CState*>(&frequencySum); }
};
static_assert(sizeof(CContext) == kUnitSize);

// A free block while free blocks are merged: a stamp (0 for free), its size in
// units and the links of a ring. Outside merging a free block holds only the
// 32-bit link of its free list, in its first four bytes.
struct [[gnu::may_alias]] CFreeBlock {
    std::uint16_t stamp;
    std::uint16_t units;
    std::uint32_t next;
    std::uint32_t previous;
};
static_assert(sizeof(CFreeBlock) == kUnitSize);

// An adaptive escape estimator ("secondary escape estimation").
struct CSee {
    std::uint16_t summary { 0 };
    std::uint8_t shift { 0 };
    std::uint8_t count { 0 };

    // The mean escape frequency; the summary gives up that much.
    std::uint32_t TakeMean()
    {
        unsigned const mean = summary >> shift;
        summary = static_cast<std::uint16_t>(summary - mean);
        return mean + (mean == 0);
    }
    void Update()
    {
        if (shift < kPeriodBits && --count == 0) {
            summary = static_cast<std::uint16_t>(summary << 1);
            count = static_cast<std::uint8_t>(3u << shift++);
        }
    }
};

}

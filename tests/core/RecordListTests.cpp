/*
 * Tests CRecordList<T>, a growable array of plain records. The helpers build lists, copy a list
 * into a std::vector, record each capacity the list passes through while filling, and make seeded
 * random values with many duplicates. The tests pin the growth sequence, Reserve, and how Insert
 * and Delete cut their indices to the list. They also cover adding an item of the list's own while
 * it grows, appending a list to itself, copies and moves, and sorting with a caller's comparison
 * and with SortAscending.
 */
#include "core/RecordList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<int> Values(CRecordList<int> const& list) { return { list.begin(), list.end() }; }

CRecordList<int> ListOf(std::initializer_list<int> values)
{
    CRecordList<int> list;
    for (int value : values)
        list.Add(value);
    return list;
}

// The first entry is an empty list's capacity; a new entry is pushed only when the capacity
// changes, so the result is the growth sequence and not one entry per add.
std::vector<int> CapacitiesWhileFilling(int count, void (*add)(CRecordList<int>&, int))
{
    CRecordList<int> list;
    std::vector<int> seen { list.Capacity() };
    for (int i = 0; i < count; ++i) {
        add(list, i);
        if (list.Capacity() != seen.back())
            seen.push_back(list.Capacity());
    }
    return seen;
}

// The caller's seed makes every run draw the same values; 101 possible values over 300 or 500
// items force many duplicate keys.
std::vector<int> RandomValues(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-50, 50); // narrow range: many duplicates
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int& v : values)
        v = value(random);
    return values;
}

}

TEST(RecordList, GrowsByFourThenEightThenHalf)
{
    // Capacities up to 8 grow by 4 and those from 12 to 60 by 8; 68 grows by half, 68+34=102, then
    // 102+51=153 and 153+76=229, which holds 160 items.
    std::vector<int> const expected { 0, 4, 8, 12, 20, 28, 36, 44, 52, 60, 68, 102, 153, 229 };
    EXPECT_EQ(CapacitiesWhileFilling(160, [](CRecordList<int>& list, int value) { list.Add(value); }), expected);
    EXPECT_EQ(CapacitiesWhileFilling(160, [](CRecordList<int>& list, int value) { list.Insert(0, value); }), expected)
        << "inserting grows by the same rule";
}

TEST(RecordList, ReserveReallocatesToExactlyTheRequest)
{
    CRecordList<int> list;
    // Reserve sets the capacity to exactly 10; the later Reserve(5) leaves it there.
    list.Reserve(10);
    EXPECT_EQ(list.Capacity(), 10);
    list.Reserve(5);
    EXPECT_EQ(list.Capacity(), 10) << "never shrinks";
    for (int i = 0; i < 11; ++i)
        list.Add(i);
    // The 11th Add finds 10 slots full, and 10 grows by 8 to 18 under the usual rule.
    EXPECT_EQ(list.Capacity(), 18) << "a full list of 10 grows by 8";
    EXPECT_EQ(Values(list), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
}

TEST(RecordList, InsertAndDeleteCutIndicesToTheList)
{
    // Indices are cut to the list: an insert past the end appends and a negative one inserts at
    // the front. A delete that starts at the count or below zero does nothing, and a count past
    // the end stops at the end. In the last case Add(7) returns 5, which is then inserted at the
    // front.
    struct Case {
        const char* what;
        void (*change)(CRecordList<int>&);
        std::vector<int> expected;
    } const cases[] = {
        { "insert at the front", [](CRecordList<int>& l) { l.Insert(0, 9); }, { 9, 0, 1, 2, 3, 4 } },
        { "insert in the middle", [](CRecordList<int>& l) { l.Insert(2, 9); }, { 0, 1, 9, 2, 3, 4 } },
        { "insert at the end", [](CRecordList<int>& l) { l.Insert(5, 9); }, { 0, 1, 2, 3, 4, 9 } },
        { "insert past the end", [](CRecordList<int>& l) { l.Insert(50, 9); }, { 0, 1, 2, 3, 4, 9 } },
        { "insert before the start", [](CRecordList<int>& l) { l.Insert(-3, 9); }, { 9, 0, 1, 2, 3, 4 } },
        { "delete a run", [](CRecordList<int>& l) { l.Delete(1, 3); }, { 0, 4 } },
        { "delete past the end", [](CRecordList<int>& l) { l.Delete(3, 100); }, { 0, 1, 2 } },
        { "delete at the count", [](CRecordList<int>& l) { l.Delete(5, 1); }, { 0, 1, 2, 3, 4 } },
        { "delete none", [](CRecordList<int>& l) { l.Delete(2, 0); }, { 0, 1, 2, 3, 4 } },
        { "delete at a negative index", [](CRecordList<int>& l) { l.Delete(-1, 2); }, { 0, 1, 2, 3, 4 } },
        { "clear", [](CRecordList<int>& l) { l.Clear(); }, {} },
        { "add returns the index", [](CRecordList<int>& l) { l.Insert(0, l.Add(7)); }, { 5, 0, 1, 2, 3, 4, 7 } },
    };
    for (auto const& c : cases) {
        CRecordList<int> list = ListOf({ 0, 1, 2, 3, 4 });
        c.change(list);
        EXPECT_EQ(Values(list), c.expected) << c.what;
    }
}

TEST(RecordList, AddsAnItemOfItsOwnWhileGrowing)
{
    CRecordList<int> list = ListOf({ 1, 2, 3, 4 });
    ASSERT_EQ(list.Capacity(), 4);
    // The list is full, so this Add must grow; the argument refers into the old buffer, and the
    // expected result shows that the 1 is still read correctly.
    list.Add(list[0]); // the reference points into the buffer being replaced
    // After the Add the capacity is 8, so this insert does not grow; it copies the appended 1 to
    // the front.
    list.Insert(0, list[4]);
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 1, 2, 3, 4, 1 }));
}

TEST(RecordList, AppendsAnotherListOrItself)
{
    CRecordList<int> list = ListOf({ 1, 2 });
    list.Append(ListOf({ 3, 4, 5 }));
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 2, 3, 4, 5 }));
    // Appending the list to itself gives exactly ten items, the first five repeated once.
    list.Append(list);
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 2, 3, 4, 5, 1, 2, 3, 4, 5 }));

    CRecordList<int> copy(list);
    copy[0] = 99;
    EXPECT_EQ(list[0], 1) << "copies do not share the buffer";
    CRecordList<int> moved(std::move(copy));
    EXPECT_EQ(moved.Count(), 10);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(RecordList, SortsWithTheCallersComparisonAndParameter)
{
    for (int count : { 0, 1, 2, 3, 7, 8, 100, 1000 }) {
        std::vector<int> const values = RandomValues(count, static_cast<unsigned>(count));
        CRecordList<int> list;
        for (int v : values)
            list.Add(v);
        // The counter travels through the void* parameter, and counting in the comparison shows
        // that Sort passes that parameter through.
        int comparisons = 0;
        list.Sort(
            [](int const& a, int const& b, void* param) {
                ++*static_cast<int*>(param);
                // For values in -50..50, b - a is positive when a < b, which orders the list from
                // largest to smallest.
                return b - a; // descending
            },
            &comparisons);
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        EXPECT_EQ(Values(list), expected) << count << " items";
        // Zero or one item needs no comparison, so the count is checked only above one.
        if (count > 1) {
            EXPECT_GT(comparisons, 0) << "the parameter reaches the comparison";
        }
    }
}

TEST(RecordList, SortsRecordsByKeyKeepingEveryRecord)
{
    struct CRecord {
        int key;
        int payload;
    };
    CRecordList<CRecord> list;
    std::vector<int> const keys = RandomValues(300, 7);
    for (int i = 0; i < 300; ++i)
        list.Add({ keys[static_cast<std::size_t>(i)], i });
    // Only the keys are compared, and keys repeat, so the test does not check the order of equal
    // keys; it checks only that all 300 payloads are still there.
    list.Sort([](CRecord const& a, CRecord const& b, void*) { return a.key < b.key ? -1 : a.key > b.key ? 1 : 0; },
        nullptr);
    std::vector<bool> seen(300, false);
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0) {
            EXPECT_LE(list[i - 1].key, list[i].key);
        }
        seen[static_cast<std::size_t>(list[i].payload)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300) << "every record is still there";
}

TEST(RecordList, SortsNumbersAscending)
{
    std::vector<int> const values = RandomValues(500, 3);
    CRecordList<int> list;
    for (int v : values)
        list.Add(v);
    list.SortAscending();
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Values(list), expected);

    // 0x80000000 and 0xFFFFFFFF must end up last, which a comparison done on signed values would
    // get wrong.
    CRecordList<unsigned> large;
    for (unsigned v : { 0xFFFFFFFFu, 1u, 0x80000000u, 0u })
        large.Add(v);
    large.SortAscending();
    EXPECT_EQ((std::vector<unsigned>(large.begin(), large.end())),
        (std::vector<unsigned> { 0u, 1u, 0x80000000u, 0xFFFFFFFFu }));
}

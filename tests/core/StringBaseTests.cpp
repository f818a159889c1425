/*
 * Tests CStringBase through CWideString and CNarrowString. Capacity counts slots including the
 * terminator, so "hello" built from text has capacity 6. Repeat builds a string by appending one
 * character at a time, and CapacitiesWhileAppending records each capacity a string passes through.
 * The tests pin buffer sizes at construction, growth and assignment, self-aliasing assign and
 * append, and the moved-from state. They also cover index clamping in Mid, Delete and Find,
 * trimming, ordinal and case-insensitive comparison, concatenation, case mapping, Replace, and
 * GetBuffer with ReleaseBuffer.
 */
#include "core/StringBase.h"
#include "tests/core/StringPrinter.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Because it appends one character at a time, the result keeps the growth capacity; for 40
// characters that is 50, as the test at 908 notes.
CWideString Repeat(wchar_t c, int count)
{
    CWideString text;
    for (int i = 0; i < count; ++i)
        text += c;
    return text;
}

// Capacities the string passes through while `count` characters are appended
// one at a time, starting from `text`.
std::vector<int> CapacitiesWhileAppending(CWideString text, int count)
{
    std::vector<int> seen { text.Capacity() };
    for (int i = 0; i < count; ++i) {
        text += L'x';
        if (text.Capacity() != seen.back())
            seen.push_back(text.Capacity());
    }
    return seen;
}

}

TEST(StringBase, ConstructionSizesTheBuffer)
{
    // A default string reserves 16 slots, while a string built from text gets its length plus 1. A
    // grown 20-character string has spare slots, yet both its copy and its move are expected at
    // 21.
    struct Case {
        const char* what;
        std::function<CWideString()> make;
        int capacity;
        int length;
    } const cases[] = {
        { "empty", [] { return CWideString(); }, 16, 0 },
        { "one character", [] { return CWideString(L'x'); }, 2, 1 },
        { "text", [] { return CWideString(L"hello"); }, 6, 5 },
        { "empty text", [] { return CWideString(L""); }, 1, 0 },
        { "null text", [] { return CWideString(static_cast<const wchar_t*>(nullptr)); }, 1, 0 },
        { "copy of an empty string",
            [] {
                CWideString const empty;
                return CWideString(empty);
            },
            1, 0 },
        { "copy of a grown string",
            [] {
                CWideString const grown = Repeat(L'a', 20);
                return CWideString(grown);
            },
            21, 20 },
        { "moved from a grown string",
            [] {
                CWideString grown = Repeat(L'a', 20);
                return CWideString(std::move(grown));
            },
            21, 20 },
        { "characters with a count", [] { return CWideString(L"a\0b", 3); }, 4, 3 },
    };
    for (auto const& c : cases) {
        CWideString const text = c.make();
        EXPECT_EQ(text.Capacity(), c.capacity) << c.what;
        EXPECT_EQ(text.Length(), c.length) << c.what;
        // Every construction path must leave a terminator at Ptr()[Length()].
        EXPECT_EQ(text.Ptr()[text.Length()], L'\0') << c.what;
    }
}

TEST(StringBase, GrowsByTheDeltaRule)
{
    // Every case fits the rule new = old + max(delta, missing) + 1, where delta is 4 up to 8
    // slots, 16 up to 64 and half above that. For example 66 + 33 + 1 = 100, and 66 + 50 + 1 = 117
    // when 50 characters are missing.
    struct Case {
        const char* what;
        int startLength; // -1: a default-constructed string
        int appended;
        int capacity;
    } const cases[] = {
        { "15 characters fit the default buffer", -1, 15, 16 },
        { "the 16th grows 16 to 33 slots", -1, 16, 33 },
        { "100 at once: delta 85 plus the terminator slot", -1, 100, 102 },
        { "small buffers grow by 4", 2, 1, 8 },
        { "above 8 slots by 16", 32, 1, 50 },
        { "above 64 slots by half", 65, 1, 100 },
        { "by what is missing when that is more", 65, 50, 117 },
    };
    for (auto const& c : cases) {
        CWideString text;
        if (c.startLength >= 0) {
            CWideString const start = Repeat(L'a', c.startLength);
            text = start;
        }
        // Assigning a copy sizes the buffer to length + 1, which gives each case a known starting
        // capacity.
        ASSERT_EQ(text.Capacity(), c.startLength >= 0 ? c.startLength + 1 : 16) << c.what;
        text += Repeat(L'z', c.appended);
        EXPECT_EQ(text.Capacity(), c.capacity) << c.what;
        EXPECT_EQ(text.Length(), std::max(c.startLength, 0) + c.appended) << c.what;
    }
}

TEST(StringBase, AppendingOneAtATimeFollowsTheGrowthSequence)
{
    // Under the same rule: 16+16+1=33, 33+16+1=50, 50+16+1=67, 67+33+1=101, 101+50+1=152,
    // 152+76+1=229; narrow strings follow it too.
    EXPECT_EQ(CapacitiesWhileAppending(CWideString(), 200), (std::vector<int> { 16, 33, 50, 67, 101, 152, 229 }));
    CNarrowString narrow;
    for (int i = 0; i < 16; ++i)
        narrow += 'x';
    EXPECT_EQ(narrow.Capacity(), 33);
}

TEST(StringBase, AssignmentSizesTheBufferToTheSource)
{
    CWideString text;
    text = L"abc";
    // Assignment fits the buffer to the source, so even the larger default buffer is replaced by 4
    // slots for "abc".
    EXPECT_EQ(text.Capacity(), 4) << "assignment shrinks the default buffer";
    text = Repeat(L'q', 40); // a temporary with a 50-slot buffer
    // The source's 50 slots are not carried over; the target gets 40 + 1.
    EXPECT_EQ(text.Capacity(), 41);
    text = CWideString(L"exact");
    EXPECT_EQ(text.Capacity(), 6);
    text = Repeat(L'q', 40);
    EXPECT_EQ(text, Repeat(L'q', 40));

    CWideString empty(L"x");
    // A null pointer assigns the empty string with a one-slot buffer.
    empty = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(empty, L"");
    EXPECT_EQ(empty.Capacity(), 1);

    CWideString const before(text);
    text = text; // self-assignment changes nothing
    EXPECT_EQ(text, before);
    EXPECT_EQ(text.Capacity(), 41);
}

TEST(StringBase, AssignAndAppendAcceptTheirOwnCharacters)
{
    CWideString text(L"abcdef");
    // The source points into the target's own buffer, so its characters must be read before that
    // buffer is replaced.
    text = text.Ptr() + 2;
    EXPECT_EQ(text, L"cdef");

    CWideString same(L"xy");
    same = same.Ptr(); // same size: copied in place
    EXPECT_EQ(same, L"xy");

    CWideString doubled(L"0123456789");
    // Both appends read from the string's own buffer while it is being extended; the second takes
    // the last five characters, "56789".
    doubled += doubled;
    EXPECT_EQ(doubled, L"01234567890123456789");
    doubled += doubled.Ptr() + 15; // the buffer grows under the source
    EXPECT_EQ(doubled, L"0123456789012345678956789");
}

TEST(StringBase, MovedFromStringIsAnEmptyStringWithoutBuffer)
{
    CWideString source(L"payload");
    CWideString target(std::move(source));
    EXPECT_EQ(target, L"payload");
    // A moved-from string has no buffer, yet Ptr still yields an empty string and Find returns -1.
    EXPECT_EQ(source.Capacity(), 0);
    EXPECT_EQ(source.Length(), 0);
    EXPECT_STREQ(source.Ptr(), L"");
    EXPECT_EQ(source.Find(L'a'), -1);
    source += L'z';
    EXPECT_EQ(source, L"z");
    // From 0 slots the rule gives 0 + 4 + 1 = 5.
    EXPECT_EQ(source.Capacity(), 5) << "a buffer-less string grows by 4 plus the terminator";
}

TEST(StringBase, SubstringsCutTheCountToTheString)
{
    // Mid treats a negative start as 0 and cuts the count at the end, and it returns an empty
    // string when the start is at or past the length or the count is 0 or less.
    struct Case {
        int start;
        int count;
        const wchar_t* expected;
    } const cases[] = {
        { 1, 3, L"ell" },
        { 1, 100, L"ello" }, // runs past the end: the rest
        { 0, 5, L"hello" },  // the whole string: a plain copy
        { 5, 2, L"" },
        { 7, 1, L"" },    // start beyond the end
        { -3, 2, L"he" }, // negative start cut to 0
        { 2, -1, L"" },
        { 2, 0, L"" },
    };
    CWideString const text(L"hello");
    for (auto const& c : cases)
        EXPECT_EQ(text.Mid(c.start, c.count), c.expected) << c.start << "," << c.count;

    EXPECT_EQ(text.Mid(2), L"llo");
    EXPECT_EQ(text.Left(2), L"he");
    EXPECT_EQ(text.Left(10), L"hello");
    EXPECT_EQ(text.Right(2), L"lo");
    EXPECT_EQ(text.Right(-1), L"");
    // Taking the whole string gives an exact-size copy of 6 slots.
    EXPECT_EQ(text.Mid(0, 5).Capacity(), 6);
}

TEST(StringBase, FindsCharactersFromEitherEnd)
{
    // Find searches forward from start, treating -4 as 0 and returning -1 for a start past the
    // end; ReverseFind searches the whole string from its end.
    struct Case {
        const wchar_t* text;
        wchar_t c;
        int start;
        int first;
        int last;
    } const cases[] = {
        { L"", L'a', 0, -1, -1 },
        { L"abc", L'z', 0, -1, -1 },
        { L"abcabc", L'c', 0, 2, 5 },
        { L"abcabc", L'a', 1, 3, 3 },
        { L"abcabc", L'a', -4, 0, 3 },
        { L"abcabc", L'a', 9, -1, 3 },
    };
    for (auto const& c : cases) {
        CWideString const text(c.text);
        EXPECT_EQ(text.Find(c.c, c.start), c.first) << c.text;
        EXPECT_EQ(text.ReverseFind(c.c), c.last) << c.text;
    }
}

TEST(StringBase, FindsSubstringsAtOrAfterAStart)
{
    // In "aaab", a try at index 0 for "aab" fails only at its third character, and the next try at
    // index 1 matches; a search that skipped past the compared characters would miss it.
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        int start;
        int expected;
    } const cases[] = {
        { L"abcabc", L"bc", 0, 1 },
        { L"abcabc", L"bc", 2, 4 },
        { L"abcabc", L"", 3, 3 }, // an empty pattern is found at the start
        { L"abc", L"abcd", 0, -1 },
        { L"abc", L"c", 3, -1 },
        { L"aaab", L"aab", 0, 1 }, // a partial match does not skip the next try
        { L"", L"", 0, 0 },
        { L"", L"a", 0, -1 },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(CWideString(c.text).Find(c.pattern, c.start), c.expected) << c.text << " / " << c.pattern;
        EXPECT_EQ(CWideString(c.text).Find(CWideString(c.pattern), c.start), c.expected) << c.text;
    }
}

TEST(StringBase, DeleteCutsTheCountAndReturnsTheLength)
{
    // Delete returns the new length. A negative index, an index at the length, or a count of 0 or
    // less changes nothing, and a count past the end stops at the end.
    struct Case {
        int index;
        int count;
        const wchar_t* expected;
    } const cases[] = {
        { 1, 2, L"hlo" },
        { 3, 100, L"hel" },
        { 0, 5, L"" },
        { 0, 0, L"hello" },
        { 2, -1, L"hello" },
        { 5, 1, L"hello" },
        { -1, 2, L"hello" },
    };
    for (auto const& c : cases) {
        CWideString text(L"hello");
        int const length = text.Delete(c.index, c.count);
        EXPECT_EQ(text, c.expected) << c.index << "," << c.count;
        EXPECT_EQ(length, text.Length());
        EXPECT_EQ(text.Ptr()[length], L'\0');
    }
}

TEST(StringBase, TrimsRunsOfSetCharacters)
{
    // TrimRight removes a trailing run of any characters in the set and Trim removes both ends;
    // set characters in the middle, as in "a.b", stay.
    struct Case {
        const wchar_t* text;
        const wchar_t* set;
        const wchar_t* right;
        const wchar_t* both;
    } const cases[] = {
        { L"name. . ", L" .", L"name", L"name" },
        { L"a.b.", L".", L"a.b", L"a.b" },
        { L"...", L".", L"", L"" },
        { L"abc", L".", L"abc", L"abc" },
        { L"\t a b \n", L" \n\t", L"\t a b", L"a b" },
        { L"", L" ", L"", L"" },
    };
    for (auto const& c : cases) {
        CWideString right(c.text);
        right.TrimRight(c.set);
        EXPECT_EQ(right, c.right) << c.text;
        CWideString both(c.text);
        both.Trim(c.set);
        EXPECT_EQ(both, c.both) << c.text;
    }
}

TEST(StringBase, ComparesOrdinallyAsUnsignedValues)
{
    // The expected results assume a 32-bit wchar_t, where U+1F600 is one unit above 0xFFFF and
    // 0x80000000 is negative as a signed value but must still sort after 'a'.
    struct Case {
        CWideString a;
        CWideString b;
        int expected;
    } const cases[] = {
        { L"a", L"ab", -1 }, // a prefix is smaller
        { L"ab", L"a", 1 },
        { L"abc", L"abc", 0 },
        { L"", L"", 0 },
        { L"", L"a", -1 },
        { L"B", L"a", -1 },          // no case folding
        { L"\u00E9", L"z", 1 },      // by value, not by locale
        { L"\U0001F600", L"\uFFFF", 1 },
        { CWideString(static_cast<wchar_t>(0x80000000u)), L"a", 1 }, // unsigned, though wchar_t is signed
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.a.Compare(c.b), c.expected) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
        EXPECT_EQ(c.a.Compare(c.b.Ptr()), c.expected);
        // operator== must agree with Compare returning 0.
        EXPECT_EQ(c.a == c.b, c.expected == 0);
    }
    EXPECT_EQ(CNarrowString("a").Compare("ab"), -1);
    EXPECT_EQ(CNarrowString("\xE9").Compare("z"), 1) << "narrow characters compare unsigned too";
}

TEST(StringBase, ComparesIgnoringCaseThroughUpperCase)
{
    // Both sides are upper-cased before comparing, so '_' (0x5F) is above 'A' (0x41); the sharp s
    // stays a single character above 'S', so "straße" compares above "STRASSE".
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } const cases[] = {
        { L"ABC", L"abd", -1 },
        { L"abc", L"ABC", 0 },
        { L"a", L"AB", -1 },
        { L"_", L"a", 1 }, // '_' sorts after 'A' once 'a' is upper-cased
        { L"\u00E4bc", L"\u00C4BC", 0 },
        { L"\u044F", L"\u042F", 0 },
        { L"stra\u00DFe", L"STRASSE", 1 }, // no multi-character folding
    };
    for (auto const& c : cases)
        EXPECT_EQ(CWideString(c.a).CompareNoCase(c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CNarrowString("ABC").CompareNoCase("abd"), -1);
    // 0xC4 and 0xE4 are not folded to each other, so their raw order gives -1.
    EXPECT_EQ(CNarrowString("\xC4").CompareNoCase("\xE4"), -1) << "narrow strings fold ASCII only";
}

TEST(StringBase, ConcatenatesInEveryForm)
{
    CWideString const left(L"ab");
    EXPECT_EQ(left + CWideString(L"cd"), L"abcd");
    EXPECT_EQ(left + L"cd", L"abcd");
    // A wchar_t pointer on the left needs an operator+ that takes the pointer first.
    EXPECT_EQ(L"xy" + left, L"xyab");
    EXPECT_EQ(left + L'!', L"ab!");
    EXPECT_EQ(CNarrowString("n") + "arrow", "narrow");
}

TEST(StringBase, ChangesCaseAndReplacesCharacters)
{
    CWideString text(L"stra\u00DFe \u00E4\u00F6\u00FC \u044F z");
    // Umlauts and Cyrillic letters change case, while the sharp s stays as it is, so MakeLower
    // restores the original exactly.
    text.MakeUpper();
    EXPECT_EQ(text, L"STRA\u00DFE \u00C4\u00D6\u00DC \u042F Z");
    text.MakeLower();
    EXPECT_EQ(text, L"stra\u00DFe \u00E4\u00F6\u00FC \u044F z");
    text.Replace(L' ', L'_');
    EXPECT_EQ(text, L"stra\u00DFe_\u00E4\u00F6\u00FC_\u044F_z");
}

TEST(StringBase, WritesThroughTheBuffer)
{
    CWideString text(L"ab");
    // GetBuffer makes room for 40 characters plus a terminator and keeps the existing text;
    // ReleaseBuffer(40) then sets the length to 40.
    wchar_t* buffer = text.GetBuffer(40);
    EXPECT_GE(text.Capacity(), 41);
    EXPECT_STREQ(buffer, L"ab") << "growing keeps the characters";
    for (int i = 0; i < 40; ++i)
        buffer[i] = L'k';
    text.ReleaseBuffer(40);
    EXPECT_EQ(text, Repeat(L'k', 40));
    buffer = text.GetBuffer(3);
    buffer[1] = L'\0';
    // ReleaseBuffer without a count measures up to the first zero, so the text becomes "k".
    text.ReleaseBuffer();
    EXPECT_EQ(text, L"k");
}

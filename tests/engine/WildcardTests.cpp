/*
 * Checks MatchWildcard in three ways. A hand-written table pins single rules. An exhaustive run
 * compares it with a plain backtracking matcher over every short pattern and name. A long pattern
 * with many stars must finish. HasWildcard and the path helpers SplitPathParts,
 * SplitPathFolderAndName, PathNamePart and JoinPathParts are tested from small tables of inputs
 * and expected outputs.
 */
#include "engine/Wildcard.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::PrintToString;

// One table row: a wide pattern, a wide name and whether the whole name must match the whole
// pattern.
struct CMatchCase {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
};

// The rows show that matching is case-sensitive, an empty pattern matches only an empty name, and
// '?' always takes exactly one character.
CMatchCase const kMatchCases[] = {
    { L"*.TXT", L"readme.txt", false }, // letters match as they are spelt
    { L"*.TXT", L"README.TXT", true },
    { L"a?c", L"ac", false },
    { L"*", L"", true },
    { L"", L"abc", false },
    { L"", L"", true },
    { L"?", L"", false },
    { L"a?c", L"a.c", true },
    { L"a*", L"a", true },
    { L"*a", L"ba", true },
    { L"a*a", L"a", false },           // one 'a' cannot serve both ends
    { L"a*b*c", L"axxbyyc", true },
    { L"a*b*c", L"axxbyyd", false },
    { L"*ab", L"aab", true },           // the '*' must give back a character
    { L"*aab", L"aaab", true },
    { L"**", L"x", true },
    { L"*.*", L"readme", false },       // unlike the host's listing pattern, "*.*" needs a dot
    { L"*.*", L"read.me", true },
    { L"a", L"*", false },              // '*' in the name is an ordinary character
    { L"*", L"*", true },
    { L"\u00C9T\u00C9", L"\u00E9t\u00E9", false }, // letters beyond ASCII compare as spelt too
    { L"\u00C9T\u00C9", L"\u00C9T\u00C9", true },
    { L"abc", L"abcd", false },
    { L"abcd", L"abc", false },
};

TEST(MatchWildcardTest, MatchesTheTable)
{
    // EXPECT rather than ASSERT, so every failing row is reported, each with both strings printed.
    for (CMatchCase const& row : kMatchCases)
        EXPECT_EQ(MatchWildcard(row.pattern, row.name), row.matches) << "pattern " << PrintToString(CWideString(row.pattern)) << " name " << PrintToString(CWideString(row.name));
}

// The definition, step by step, with full backtracking.
bool ReferenceMatch(std::wstring const& pattern, std::size_t a, std::wstring const& name, std::size_t b)
{
    // a indexes the pattern and b the name; an exhausted pattern matches only if the name is
    // exhausted too.
    if (a == pattern.size())
        return b == name.size();
    // A star tries taking 0, 1, 2... name characters in turn. For "*ab" against "aab", taking none
    // fails on 'b' against 'a', and taking one leaves "ab" against "ab", which matches.
    if (pattern[a] == L'*') {
        for (;;) {
            if (ReferenceMatch(pattern, a + 1, name, b))
                return true;
            if (b == name.size())
                return false;
            ++b;
        }
    }
    // Every other pattern character needs one name character, so a name that is already used up
    // fails here.
    if (b == name.size())
        return false;
    if (pattern[a] == L'?')
        return ReferenceMatch(pattern, a + 1, name, b + 1);
    // A literal compares by exact value, which makes the match case-sensitive.
    if (pattern[a] != name[b])
        return false;
    return ReferenceMatch(pattern, a + 1, name, b + 1);
}

// Appends the empty string and then every string over `alphabet`, shortest first, up to
// `maxLength`. With 4 letters and length 5 that is 1+4+16+64+256+1024 = 1365 strings.
void AllStrings(std::wstring const& alphabet, std::size_t maxLength, std::vector<std::wstring>& out)
{
    // `level` holds every string of the current length and grows by one letter per round.
    std::vector<std::wstring> level { L"" };
    out.push_back(L"");
    for (std::size_t length = 1; length <= maxLength; ++length) {
        std::vector<std::wstring> next;
        for (std::wstring const& prefix : level) {
            for (wchar_t const c : alphabet)
                next.push_back(prefix + c);
        }
        out.insert(out.end(), next.begin(), next.end());
        // Moving avoids copying a level that can hold thousands of strings.
        level = std::move(next);
    }
}

TEST(MatchWildcardTest, AgreesWithTheBacktrackingDefinitionOnEverySmallCase)
{
    std::vector<std::wstring> patterns;
    std::vector<std::wstring> names;
    // Patterns may use 'B', and names hold both 'b' and 'B', so case mismatches are covered. Names
    // never hold '*' or '?'.
    AllStrings(L"a*?B", 5, patterns);
    AllStrings(L"abB", 5, names);
    for (std::wstring const& pattern : patterns) {
        for (std::wstring const& name : names) {
            bool const expected = ReferenceMatch(pattern, 0, name, 0);
            // 1365 patterns times 364 names is 496,860 pairs; ASSERT stops at the first
            // disagreement instead of flooding the output.
            ASSERT_EQ(MatchWildcard(pattern.c_str(), name.c_str()), expected)
                << "pattern " << PrintToString(CWideString(pattern.c_str())) << " name " << PrintToString(CWideString(name.c_str()));
        }
    }
}

// The pattern is 81 characters long ("*a" forty times, then "b") and the name is 5000 'a's. The
// test has no time limit of its own, so a matcher that backtracks over every star shows as a run
// that never ends.
TEST(MatchWildcardTest, ManyStarsAgainstALongNameFinish)
{
    // Backtracking over every '*' would take about 5000^40 steps here.
    CWideString pattern;
    for (int i = 0; i < 40; ++i)
        pattern += L"*a";
    pattern += L"b";
    CWideString name;
    for (int i = 0; i < 5000; ++i)
        name += L'a';
    // With no 'b' in the name, the final pattern character can never match.
    EXPECT_FALSE(MatchWildcard(pattern, name));
    name += L'b';
    // Appending one 'b' lets each "*a" pair take a single 'a' and the last star absorb the rest.
    EXPECT_TRUE(MatchWildcard(pattern, name));
}

TEST(HasWildcardTest, SeesStarsAndQuestionMarks)
{
    EXPECT_TRUE(HasWildcard(L"*.txt"));
    EXPECT_TRUE(HasWildcard(L"a?"));
    EXPECT_FALSE(HasWildcard(L"plain.txt"));
    // An empty string holds no wildcard.
    EXPECT_FALSE(HasWildcard(L""));
}

struct CSplitCase {
    const wchar_t* path;
    std::vector<const wchar_t*> parts;
};

// Each separator splits, so n separators give n+1 parts, empty ones included. For example "a\\\\b"
// has two separators and gives "a", "" and "b".
TEST(PathPartsTest, SplitKeepsEmptyParts)
{
    CSplitCase const cases[] = {
        { L"", { L"" } },
        { L"a", { L"a" } },
        { L"\\a", { L"", L"a" } },         // leading separator: empty first part
        { L"a\\", { L"a", L"" } },         // trailing separator: empty last part
        { L"a/b\\c", { L"a", L"b", L"c" } }, // both separators split
        { L"a\\\\b", { L"a", L"", L"b" } },
    };
    for (CSplitCase const& row : cases) {
        CWideStringList parts;
        SplitPathParts(row.path, parts);
        // The count is asserted first so the loop below never indexes past the expected parts.
        ASSERT_EQ(parts.Count(), static_cast<int>(row.parts.size())) << PrintToString(CWideString(row.path));
        for (int i = 0; i < parts.Count(); ++i)
            EXPECT_EQ(parts[i], CWideString(row.parts[static_cast<std::size_t>(i)]));
    }
}

// The folder keeps its trailing separator, of either kind, and the name is empty when the path
// ends in a separator. PathNamePart must agree with the name from SplitPathFolderAndName.
TEST(PathPartsTest, FolderAndNameSplitAtTheLastSeparator)
{
    struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } const cases[] = {
        { L"a\\b/c.txt", L"a\\b/", L"c.txt" },
        { L"name", L"", L"name" },
        { L"\\", L"\\", L"" },
        { L"dir\\", L"dir\\", L"" },
    };
    for (auto const& row : cases) {
        CWideString folder;
        CWideString name;
        SplitPathFolderAndName(row.path, folder, name);
        EXPECT_EQ(folder, CWideString(row.folder));
        EXPECT_EQ(name, CWideString(row.name));
        EXPECT_EQ(PathNamePart(row.path), CWideString(row.name));
    }
    // The parts of "a/b/c" are joined back with backslashes, so joining does not keep the
    // separator of the input.
    EXPECT_EQ(JoinPathParts([] {
        CWideStringList parts;
        SplitPathParts(L"a/b/c", parts);
        return parts;
    }()), CWideString(L"a\\b\\c"));
}

}

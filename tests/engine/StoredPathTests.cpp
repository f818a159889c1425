#include "engine/StoredPath.h"
#include "engine/Wildcard.h"
#include "platform/system/DevicePath.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::PrintToString;

struct CCleanCase {
    const wchar_t* stored;
    const wchar_t* cleaned;
};

CCleanCase const kStoredPathCases[] = {
    { L"\\..\\..\\Windows\\x.dll", L"Windows\\x.dll" },
    { L"a\\..\\..\\b.txt", L"a\\b.txt" },
    { L"C:\\a.txt", L"C\\a.txt" },
    { L"..\\x", L"x" },
    { L"../../x", L"x" },
    { L"..\\/..\\x", L"x" },              // separators of both kinds, empty part between
    { L"...\\x", L"x" },                  // Windows folds trailing dots: "..." is "."
    { L".. \\x", L"x" },                  // and trailing blanks: ".. " is ".."
    { L" ..\\x", L"x" },
    { L"\t..\t\\x", L"x" },
    { L"a\\.\\b", L"a\\b" },
    { L"x\\..", L"x" },                   // a last part that climbs is dropped too
    { L"x\\.. ", L"x" },
    { L".", L"" },
    { L"..", L"" },
    { L"\\", L"" },
    { L"", L"" },
    { L"/etc/passwd", L"etc\\passwd" },
    { L"\\\\server\\share\\x", L"server\\share\\x" },
    { L"  \\x", L"  x" },                 // leading spaces stay, the separator after them goes
    { L"dir\\", L"dir" },
    { L"a\\\\b", L"a\\b" },
    { L"C:", L"C" },
    { L".:\\x", L"x" },                   // a drive mark that leaves "." behind
    { L"..\\C:\\x", L"C\\x" },            // the drive mark of what ends up first
    { L"a..b\\c", L"a..b\\c" },           // dots inside a name are a name
    { L"abc..\\def", L"abc..\\def" },     // not merged into "abcdef"
    { L"notes..", L"notes.." },
    { L".hidden\\.profile", L".hidden\\.profile" },
    { L"   ", L"   " },                   // a name of blanks is odd but harmless
};

TEST(CleanStoredPathTest, CleansTheTable)
{
    for (CCleanCase const& row : kStoredPathCases)
        EXPECT_EQ(CleanStoredPath(row.stored), CWideString(row.cleaned)) << PrintToString(CWideString(row.stored));
}

TEST(CleanPathPartTest, DropsPartsThatNameNoEntry)
{
    CCleanCase const cases[] = {
        { L"..", L"" },
        { L" .. ", L"" },
        { L"\t..\n", L"" },
        { L"...", L"" },
        { L".", L"" },
        { L"", L"" },
        { L".:", L"" },
        { L"C:", L"C" },
        { L"  C:x", L"  Cx" },
        { L"a..b", L"a..b" },
        { L"name", L"name" },
    };
    for (CCleanCase const& row : cases)
        EXPECT_EQ(CleanPathPart(row.stored), CWideString(row.cleaned)) << PrintToString(CWideString(row.stored));
}

// Hostile stored paths built from pieces: climbing parts in every spelling,
// separators of both kinds, drive marks, absolute starts.
std::vector<CWideString> HostilePaths()
{
    std::vector<const wchar_t*> const pieces { L"..", L".", L"...", L".. ", L" ..", L"..\t", L". .", L"C:",
                                               L"", L"a.." };
    std::vector<const wchar_t*> const starts { L"", L"\\", L"/", L" \\", L"  /", L"\\\\", L"C:\\", L"C:" };
    std::vector<CWideString> out;
    for (const wchar_t* start : starts) {
        for (const wchar_t* first : pieces) {
            for (const wchar_t* second : pieces) {
                for (const wchar_t* third : pieces) {
                    out.push_back(CWideString(start) + first + L"\\" + second + L"/" + third);
                    out.push_back(CWideString(start) + first + L"/" + second + L"\\" + third + L"\\");
                }
            }
        }
    }
    return out;
}

bool IsDotsAndBlanks(CWideString const& part)
{
    bool dot = false;
    for (wchar_t const c : part) {
        if (c == L'.')
            dot = true;
        else if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r')
            return false;
    }
    return dot;
}

TEST(CleanStoredPathTest, ACleanedPathNeverLeavesTheOutputFolder)
{
    CWideString const output = L"\\out\\folder\\";
    for (CWideString const& stored : HostilePaths()) {
        CWideString const cleaned = CleanStoredPath(stored);
        SCOPED_TRACE(PrintToString(stored) + " -> " + PrintToString(cleaned));
        if (cleaned.IsEmpty())
            continue;
        ASSERT_FALSE(IsPathSeparator(cleaned[0]));
        CWideStringList parts;
        SplitPathParts(cleaned, parts);
        for (CWideString const& part : parts) {
            ASSERT_FALSE(part.IsEmpty());
            ASSERT_FALSE(IsDotsAndBlanks(part));
            // What extraction does to the folder parts never drops one.
            ASSERT_FALSE(CleanPathPart(part).IsEmpty());
        }
        // The platform's own folding of "." and ".." keeps the path inside.
        auto const full = GetFullDevicePath((output + cleaned).View());
        ASSERT_TRUE(full.has_value());
        ASSERT_EQ(full->rfind(output.Ptr(), 0), 0u);
        ASSERT_GT(full->size(), static_cast<std::size_t>(output.Length()));
    }
}

}

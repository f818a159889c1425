/*
 * Tests FindCommand, which looks a word up in a table of CCommandSpec rows and returns the index
 * of the first row that accepts it, or -1. It also sets tail to what follows the matched text.
 * Rows flagged false need the whole word to match; rows flagged true take any word that starts
 * with their text.
 */
#include "engine/ArchiveSwitches.h"
#include "engine/CommandSpec.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

TEST(FindCommand, MatchesTheArchiveCommandLettersExactly)
{
    struct Case {
        const wchar_t* word;
        int row;
    } const cases[] = {
        { L"A", 0 }, { L"U", 1 }, { L"D", 2 }, { L"T", 3 }, { L"E", 4 }, { L"X", 5 }, { L"L", 6 },
        { L"a", -1 },  // case-sensitive: callers upper-case the word first
        { L"AX", -1 }, // a longer word is not a command
        { L"ADD", -1 },
        { L"", -1 },
    };
    for (auto const& c : cases) {
        // Starting from a non-empty tail shows that FindCommand empties it on a miss and on an
        // exact match.
        CWideString tail(L"stale");
        EXPECT_EQ(FindCommand(kArchiveCommandTable, c.word, tail), c.row) << c.word;
        EXPECT_TRUE(tail.IsEmpty()) << c.word;
    }
}

TEST(FindCommand, TailRowsMatchAPrefixAndTheFirstMatchWins)
{
    // Trace: "LIST" fails row 0, which needs the whole word, then matches "L" as a prefix, so the
    // result is row 1 with tail "IST". "Q" reaches the empty tail row, so the whole word becomes
    // the tail.
    CCommandSpec const table[] = {
        { L"LI", false },
        { L"L", true },
        { L"LIST", false }, // never reached: the tail row above takes every L word
        { L"", true },      // matches anything
    };
    struct Case {
        const wchar_t* word;
        int row;
        const wchar_t* tail;
    } const cases[] = {
        { L"LI", 0, L"" },
        { L"LIST", 1, L"IST" },
        { L"L", 1, L"" },
        { L"LX", 1, L"X" },
        { L"Q", 3, L"Q" },
    };
    for (auto const& c : cases) {
        CWideString tail;
        EXPECT_EQ(FindCommand(table, c.word, tail), c.row) << c.word;
        EXPECT_EQ(tail, c.tail) << c.word;
    }
}

/*
 * Checks conversion between narrow byte strings and wide strings, in a given code page or the
 * default one. Each table row must round-trip in both directions. Bytes that cannot be decoded
 * survive as escapes, and characters the page cannot hold become '_'. An unknown page throws
 * CSystemError.
 */
#include "core/StringConvert.h"
#include "core/SystemError.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

TEST(StringConvert, ConvertsInBothDirectionsWithTheGivenPage)
{
    struct Case {
        UINT codePage;
        CNarrowString narrow;
        CWideString wide;
    } const cases[] = {
        { CP_UTF8, "plain", L"plain" },
        // Three bytes per character: more than twice the wide length.
        { CP_UTF8, "\xE4\xB8\xAD\xE6\x96\x87\xE5\x90\x8D", L"\u4E2D\u6587\u540D" },
        { CP_UTF8, "\xF0\x9F\x98\x80", L"\U0001F600" },
        { 936, "\xD6\xD0\xCE\xC4.txt", L"\u4E2D\u6587.txt" },
        { 437, "\xC9\xCD\xBB", L"\u2554\u2550\u2557" },
        { CP_UTF8, CNarrowString("a\0b", 3), CWideString(L"a\0b", 3) }, // lengths, not terminators
        { CP_UTF8, "", L"" },
    };
    // Both directions are checked on each row, so the table proves the round trip. The page is
    // streamed so that a failure names its row.
    for (auto const& c : cases) {
        EXPECT_EQ(NarrowToWide(c.narrow, c.codePage), c.wide) << c.codePage;
        EXPECT_EQ(WideToNarrow(c.wide, c.codePage), c.narrow) << c.codePage;
    }
}

TEST(StringConvert, KeepsUndecodableBytesAndReplacesUnmappableCharacters)
{
    CNarrowString const hostName("caf\xE9-\xFF.txt"); // Latin-1 bytes in a UTF-8 world
    CWideString const wide = NarrowToWide(hostName, CP_UTF8);
    EXPECT_EQ(wide, CWideString(L"caf") + EscapeByte(0xE9) + L"-" + EscapeByte(0xFF) + L".txt");
    // Because the bytes came back as EscapeByte values, WideToNarrow can restore the exact
    // original bytes.
    EXPECT_EQ(WideToNarrow(wide, CP_UTF8), hostName);

    // Each character the page cannot hold becomes a single '_' byte, while a character it has maps
    // to that page's own byte.
    EXPECT_EQ(WideToNarrow(L"\u4E2D\u0416\u00E9", 437), "_\x5F\x82") << "437 has no Chinese or Cyrillic";
    // A character outside the 16-bit range is still replaced by one '_', not by one per half of
    // its pair.
    EXPECT_EQ(WideToNarrow(L"a\U0001F600b", 936), "a_b");
    EXPECT_EQ(WideToNarrow(CWideString(static_cast<wchar_t>(0xD800)), CP_UTF8), "_") << "a lone surrogate";
}

TEST(StringConvert, UsesTheAnsiPageByDefault)
{
    // The next two expectations hold only while the process ANSI page is UTF-8.
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(NarrowToWide("\xC3\xA4"), L"\u00E4");
    EXPECT_EQ(WideToNarrow(L"\u00E4"), "\xC3\xA4");
}

TEST(StringConvert, RefusesAnUnknownCodePage)
{
    EXPECT_THROW(NarrowToWide("x", 4242), CSystemError);
    EXPECT_THROW(WideToNarrow(L"x", 4242), CSystemError);
}

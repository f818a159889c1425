/*
 * Checks MultiByteToWideChar and WideCharToMultiByte for UTF-8, 936 and 437. It covers conversion
 * both ways, the escaping of undecodable bytes so that any byte string round-trips,
 * default-character replacement, and Windows size and error rules. It also checks that the ANSI
 * and OEM pages can be set. The fixture records both pages when it is constructed and restores
 * them in TearDown, so tests that change them do not affect later ones. The OEM default from the
 * environment is tested in separate processes, because it is read only once.
 */
#include "platform/base/CodePages.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Uses the two-call pattern: a null buffer returns the needed count, then a second call fills a
// string of that size. Empty input or a failed call gives an empty result.
std::wstring ToWide(UINT codePage, std::string const& bytes, DWORD flags = 0)
{
    int const needed = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (needed > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), needed);
    return wide;
}

// Passes "_" as the default character, so replacements stand out from a real '?' and from the
// built-in default.
std::string ToNarrow(UINT codePage, std::wstring const& wide, BOOL* usedDefault = nullptr)
{
    int const needed = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, "_",
        usedDefault);
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    if (needed > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), needed, "_",
            usedDefault);
    return bytes;
}

// Restores the ANSI and OEM pages a test changes.
class CodePages : public testing::Test {
protected:
    void TearDown() override
    {
        SetAnsiCodePage(m_ansi);
        SetOemCodePage(m_oem);
    }

private:
    // Initialised when the fixture is constructed, before the test body can change either page.
    UINT m_ansi { GetACP() };
    UINT m_oem { GetOEMCP() };
};

}

TEST_F(CodePages, ConvertsTextOfEachPageBothWays)
{
    struct Case {
        const char* what;
        UINT codePage;
        std::string bytes;
        std::wstring wide;
    } const cases[] = {
        { "ASCII", CP_UTF8, "Readme.txt", L"Readme.txt" },
        { "Chinese in UTF-8", CP_UTF8, "\xE5\x8E\x8B\xE7\xBC\xA9\xE5\x8C\x85", L"\u538B\u7F29\u5305" },
        { "two-byte UTF-8", CP_UTF8, "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9" },
        { "beyond the BMP", CP_UTF8, "\xF0\x9F\x93\xA6", L"\U0001F4E6" },
        { "Chinese in GBK", 936, "\xD1\xB9\xCB\xF5\xB0\xFC", L"\u538B\u7F29\u5305" },
        { "GBK single bytes", 936, "a-1", L"a-1" },
        { "box drawing in 437", 437, "\xDA\xC4\xBF\xB3\xC0\xD9", L"\u250C\u2500\u2510\u2502\u2514\u2518" },
        { "accents in 437", 437, "\x82\x8A", L"\u00E9\u00E8" },
        { "zeros are characters", CP_UTF8, std::string("a\0b", 3), std::wstring(L"a\0b", 3) },
    };
    // Each case must convert in both directions to exactly the other form.
    for (auto const& c : cases) {
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide) << c.what;
        EXPECT_EQ(ToNarrow(c.codePage, c.wide), c.bytes) << c.what;
    }
}

TEST_F(CodePages, EscapesUndecodableBytesSoThatTheyRoundTrip)
{
    struct Case {
        const char* what;
        UINT codePage;
        std::string bytes;
        std::wstring wide;
    } const cases[] = {
        { "Latin-1 byte", CP_UTF8, "caf\xE9", std::wstring(L"caf") + EscapeByte(0xE9) },
        { "stray continuation byte", CP_UTF8, "\x80", std::wstring(1, EscapeByte(0x80)) },
        { "truncated sequence before ASCII", CP_UTF8, "\xE5\x8E-", { EscapeByte(0xE5), EscapeByte(0x8E), L'-' } },
        { "overlong slash", CP_UTF8, "\xC0\xAF", { EscapeByte(0xC0), EscapeByte(0xAF) } },
        { "encoded surrogate", CP_UTF8, "\xED\xA0\x80", { EscapeByte(0xED), EscapeByte(0xA0), EscapeByte(0x80) } },
        { "above U+10FFFF", CP_UTF8, "\xF4\x90\x80\x80",
            { EscapeByte(0xF4), EscapeByte(0x90), EscapeByte(0x80), EscapeByte(0x80) } },
        { "0xFF", CP_UTF8, "\xFF", std::wstring(1, EscapeByte(0xFF)) },
        { "valid after invalid", CP_UTF8, "\xFF\xC3\xA9", { EscapeByte(0xFF), L'\u00E9' } },
        { "invalid GBK lead byte", 936, "\xFF" "a", { EscapeByte(0xFF), L'a' } },
        { "truncated GBK pair", 936, "a\xD1", { L'a', EscapeByte(0xD1) } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide) << c.what;
        EXPECT_EQ(ToNarrow(c.codePage, c.wide), c.bytes) << c.what;
        std::string const bytes = c.bytes;
        // The same input is refused when MB_ERR_INVALID_CHARS is passed, with result 0 and the
        // matching last error.
        EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      nullptr, 0),
            0)
            << c.what << ": refused on request";
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c.what;
    }
    // An escaped byte b becomes 0xDC80 + b; for 0x80 that is 0xDD00. 0xDC80 + 0x7F, used below,
    // lies just outside this range.
    EXPECT_EQ(EscapeByte(0x80), static_cast<wchar_t>(0xDC80 + 0x80));
}

TEST_F(CodePages, AnyByteStringRoundTrips)
{
    // The fixed seed makes a failing byte string reproducible. Each page gets 300 strings of 1 to
    // 40 random bytes.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 40);
    for (UINT codePage : { CP_UTF8, 936u, 437u }) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes(static_cast<std::size_t>(length(random)), '\0');
            for (char& b : bytes)
                b = static_cast<char>(byte(random));
            EXPECT_EQ(ToNarrow(codePage, ToWide(codePage, bytes)), bytes) << codePage;
        }
    }
}

TEST_F(CodePages, ReplacesUnmappableCharactersWithTheDefault)
{
    struct Case {
        UINT codePage;
        std::wstring wide;
        std::string bytes;
    } const cases[] = {
        { 437, L"\u4E2D-\u00E9", "_-\x82" },
        { 936, L"\U0001F600x", "_x" },
        { 936, L"\u0E01", "_" }, // GBK has no Thai
        { CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800)), "_" },       // a lone surrogate
        { CP_UTF8, std::wstring(1, static_cast<wchar_t>(0x110000)), "_" },     // beyond Unicode
        { CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xDC80 + 0x7F)), "_" }, // below the escape range
    };
    for (auto const& c : cases) {
        BOOL usedDefault = FALSE;
        // usedDefault must come back TRUE for every case needing a replacement.
        EXPECT_EQ(ToNarrow(c.codePage, c.wide, &usedDefault), c.bytes) << c.codePage;
        EXPECT_TRUE(usedDefault) << c.codePage;
    }
    // It starts as TRUE to show that a conversion without replacements resets it to FALSE.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToNarrow(437, L"plain", &usedDefault), "plain");
    EXPECT_FALSE(usedDefault);

    wchar_t const text[] = L"\u4E2D";
    // A size query counts one byte for the replacement of a character that cannot be mapped.
    EXPECT_EQ(WideCharToMultiByte(437, 0, text, 1, nullptr, 0, nullptr, nullptr), 1);
    char out[4] = {};
    WideCharToMultiByte(437, 0, text, 1, out, 4, nullptr, nullptr);
    EXPECT_EQ(out[0], '?') << "the default character when none is given";
    // WC_ERR_INVALID_CHARS makes an unmappable character a failure instead of a replacement.
    EXPECT_EQ(WideCharToMultiByte(437, WC_ERR_INVALID_CHARS, text, 1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePages, FollowsTheWindowsSizeRules)
{
    // -1: up to and including the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE4\xB8\xAD", -1, nullptr, 0), 2);
    // Filled with 'x' so the check below shows the terminator was really written.
    wchar_t wide[4] = { L'x', L'x', L'x', L'x' };
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE4\xB8\xAD", -1, wide, 4), 2);
    EXPECT_EQ(wide[0], L'\u4E2D');
    EXPECT_EQ(wide[1], L'\0');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2D", -1, nullptr, 0, nullptr, nullptr), 4);

    struct Case {
        const char* what;
        // Each failing call gets the four-unit wide buffer declared above.
        int (*call)(wchar_t* wide);
        DWORD error;
    } const failures[] = {
        { "buffer too small", [](wchar_t* w) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, 2); },
            ERROR_INSUFFICIENT_BUFFER },
        { "narrow buffer too small",
            [](wchar_t*) {
                char narrow[2];
                return WideCharToMultiByte(CP_UTF8, 0, L"\u4E2D", 1, narrow, 2, nullptr, nullptr);
            },
            ERROR_INSUFFICIENT_BUFFER },
        { "zero length", [](wchar_t* w) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 4); },
            ERROR_INVALID_PARAMETER },
        { "null text", [](wchar_t* w) { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, w, 4); },
            ERROR_INVALID_PARAMETER },
        { "null buffer with a size", [](wchar_t*) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4); },
            ERROR_INVALID_PARAMETER },
        { "negative buffer size", [](wchar_t* w) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, -1); },
            ERROR_INVALID_PARAMETER },
        { "unknown code page", [](wchar_t* w) { return MultiByteToWideChar(4242, 0, "abc", 3, w, 4); },
            ERROR_INVALID_PARAMETER },
        { "unknown code page, narrowing",
            [](wchar_t*) { return WideCharToMultiByte(4242, 0, L"abc", 3, nullptr, 0, nullptr, nullptr); },
            ERROR_INVALID_PARAMETER },
    };
    for (auto const& c : failures) {
        // The last error is cleared first, so a value left from an earlier call cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(c.call(wide), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(CodePages, AnsiAndOemPagesAreSettings)
{
    // Expects the ANSI page to be UTF-8 here; the fixture restores it after every test in this
    // suite.
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_TRUE(IsValidCodePage(CP_ACP));
    EXPECT_TRUE(IsValidCodePage(437));
    EXPECT_FALSE(IsValidCodePage(4242));

    ASSERT_TRUE(SetOemCodePage(437));
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(ToWide(CP_OEMCP, "\xC4"), L"\u2500");
    ASSERT_TRUE(SetOemCodePage(936));
    EXPECT_EQ(ToWide(CP_OEMCP, "\xD6\xD0"), L"\u4E2D");

    ASSERT_TRUE(SetAnsiCodePage(936));
    EXPECT_EQ(ToNarrow(CP_ACP, L"\u4E2D"), "\xD6\xD0");

    EXPECT_FALSE(SetOemCodePage(4242));
    // CP_ACP is refused as an OEM page, just as an unknown page is.
    EXPECT_FALSE(SetOemCodePage(CP_ACP));
    EXPECT_EQ(GetOEMCP(), 936u) << "a refused page changes nothing";
}

// The environment is read when the OEM page is first asked for, so each case
// runs in a fresh process.
TEST(CodePagesDeathTest, OemPageDefaultsTo936AndTheEnvironmentOverridesIt)
{
    // The threadsafe style re-executes the test binary for each check, so each child reads
    // KELBRA_OEMCP fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* setting;
        UINT expected;
    } const cases[] = {
        { nullptr, 936 },
        { "437", 437 },
        { "65001", 65001 },
        { "4242", 936 }, // not a page we can convert
        { "437x", 936 },
        { "", 936 },
    };
    for (auto const& c : cases) {
        if (c.setting)
            setenv("KELBRA_OEMCP", c.setting, 1);
        else
            unsetenv("KELBRA_OEMCP");
        // The child reports through its exit code whether the OEM page matched.
        EXPECT_EXIT(std::exit(GetOEMCP() == c.expected ? 0 : 1), testing::ExitedWithCode(0), "")
            << (c.setting ? c.setting : "(unset)");
    }
    // Removes the setting so later tests in this process do not see the last case's value.
    unsetenv("KELBRA_OEMCP");
}

// The UTF-8 codec's own entry points: what encoding refuses or replaces. The
// decoding rules and the byte escapes are covered through the code pages.
#include "platform/base/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, EncodingRefusesWhatNoByteStringCarriesAndReplacesItOnRequest)
{
    // Where lossless is nullopt, EncodeUtf8Lossless must refuse the whole string; replacing is
    // what EncodeUtf8Replacing gives for the same text.
    struct Case {
        const char* what;
        std::wstring text;
        std::optional<std::string> lossless;
        std::string replacing;
    } const cases[] = {
        { "plain text", L"a\u00E9\u4E2D\U0001F600", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
            "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" },
        { "an escaped byte goes back to its byte", std::wstring(L"x") + EscapeByte(0xE9), "x\xE9", "x\xE9" },
        { "a lone surrogate outside the escapes", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a", std::nullopt,
            "\xEF\xBF\xBD" "a" },
        { "the surrogate just below the escapes", std::wstring(1, static_cast<wchar_t>(0xDC80 + 0x7F)), std::nullopt,
            "\xEF\xBF\xBD" },
        { "a zero character", std::wstring(L"a\0b", 3), std::nullopt, "a\xEF\xBF\xBD" "b" },
        { "past U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), std::nullopt, "\xEF\xBF\xBD" },
    };
    for (auto const& c : cases) {
        // For the plain text, U+00E9 takes two bytes, U+4E2D three and U+1F600 four. An escaped
        // byte goes back to the raw byte itself, not to its UTF-8 form.
        EXPECT_EQ(EncodeUtf8Lossless(c.text), c.lossless) << c.what;
        // Each character the lossless encoder refuses becomes EF BF BD (U+FFFD), and the
        // characters around it are kept.
        EXPECT_EQ(EncodeUtf8Replacing(c.text), c.replacing) << c.what;
    }
}

TEST(Utf8, DecodingTellsWhetherAByteHadToBeEscaped)
{
    std::wstring out = L">";
    // A complete three-byte sequence decodes to one character and reports that nothing was
    // escaped.
    EXPECT_TRUE(AppendDecodedUtf8("\xE4\xB8\xAD", out));
    // The first two bytes of a three-byte sequence cannot form a character, so each is escaped on
    // its own and the call returns false.
    EXPECT_FALSE(AppendDecodedUtf8("\xE4\xB8", out));
    // Decoded text is appended to what out already holds, so the ">" and the first call's result
    // stay in front.
    EXPECT_EQ(out, std::wstring(L">\u4E2D") + EscapeByte(0xE4) + EscapeByte(0xB8));
    // Encoding the escapes losslessly gives back the original raw bytes, so text that fails to
    // decode still round-trips.
    EXPECT_EQ(EncodeUtf8Lossless(out), ">\xE4\xB8\xAD\xE4\xB8");
}

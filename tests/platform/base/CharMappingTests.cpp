#include "platform/base/CharMapping.h"

#include <gtest/gtest.h>

TEST(CharMapping, MapsSingleCharactersBetweenCases)
{
    struct Case {
        wchar_t lower;
        wchar_t upper;
    } const pairs[] = {
        { L'a', L'A' },
        { L'z', L'Z' },
        { L'\u00E4', L'\u00C4' },     // a-umlaut
        { L'\u00FF', L'\u0178' },     // y-diaeresis: upper case outside Latin-1
        { L'\u03C3', L'\u03A3' },     // sigma
        { L'\u044F', L'\u042F' },     // ya
        { L'\uFF41', L'\uFF21' },     // fullwidth a
        { L'\U00010428', L'\U00010400' }, // Deseret, beyond the BMP
    };
    for (auto const& c : pairs) {
        EXPECT_EQ(CharUpperChar(c.lower), c.upper) << std::hex << static_cast<unsigned>(c.lower);
        EXPECT_EQ(CharLowerChar(c.upper), c.lower) << std::hex << static_cast<unsigned>(c.upper);
        EXPECT_EQ(CharUpperChar(c.upper), c.upper);
    }
}

TEST(CharMapping, LeavesCharactersWithoutASimpleMappingAlone)
{
    wchar_t const unchanged[] = {
        L'0', L'_', L'{', L'`', L'@', L'[', // ASCII neighbours of the letters
        L'\u00DF',                          // sharp s: its upper case is two letters
        L'\u4E2D',                          // CJK
        static_cast<wchar_t>(0xDD00),       // an escaped byte
        static_cast<wchar_t>(0x110000),     // beyond Unicode
        static_cast<wchar_t>(-1),
    };
    for (wchar_t c : unchanged) {
        EXPECT_EQ(CharUpperChar(c), c) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(CharLowerChar(c), c) << std::hex << static_cast<unsigned>(c);
    }
}

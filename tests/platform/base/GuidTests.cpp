/*
 * Checks the GUID helpers: parsing the textual form with and without braces, printing it back, and
 * equality. Each parse case starts from GUID_NULL, and the expected value comes from the
 * interface-id builder, so a case passes only if text and builder agree.
 */
#include "platform/base/Guid.h"

#include <gtest/gtest.h>

TEST(Guid, ParsesTextualFormWithAndWithoutBraces)
{
    GUID expected = MakeSystemInterfaceId(0x08, 0x06, 0x01);
    struct Case {
        const wchar_t* text;
        bool ok;
    } const cases[] = {
        { L"2985CEEC-E3E4-4DA1-0000-000800060100", true },
        { L"{2985ceec-e3e4-4da1-0000-000800060100}", true },
        { L"2985CEEC-E3E4-4DA1-0000-00080006010", false },  // one digit short
        { L"2985CEEC-E3E4-4DA1-0000-00080006010G", false }, // not hex
        { L"2985CEEC E3E4-4DA1-0000-000800060100", false }, // wrong separator
        { L"{2985CEEC-E3E4-4DA1-0000-000800060100", false }, // unbalanced brace
        { L"", false },
    };
    for (auto const& c : cases) {
        // Starting from GUID_NULL lets a failed parse prove it left no partial result behind,
        // whether it skipped the output or zeroed it.
        GUID parsed = GUID_NULL;
        EXPECT_EQ(ParseGuid(std::wstring_view(c.text), parsed), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(parsed, expected) << c.text;
        else
            EXPECT_EQ(parsed, GUID_NULL) << c.text;
    }
}

TEST(Guid, PrintsWhatItParses)
{
    GUID const id = MakeHandlerPasswordId(0x05, 0x11);
    // Printing gives upper-case hex in 8-4-4-4-12 groups without braces.
    EXPECT_EQ(GuidToString(id), L"23170F69-40C1-278A-0000-000500110000");
    GUID back;
    ASSERT_TRUE(ParseGuid(GuidToString(id), back));
    EXPECT_EQ(back, id);
    EXPECT_EQ(GuidToString(MakeStreamInterfaceId(0x06)), L"A7DD9F52-799F-4922-A3AF-000300060000");
}

TEST(Guid, ComparisonLooksAtEveryByte)
{
    GUID a = MakeSystemInterfaceId(0x08, 0x00);
    for (int byte = 0; byte < 16; ++byte) {
        GUID b = a;
        // Flips the low bit of each of the 16 bytes in turn, so a comparison that skipped any byte
        // would call the two equal.
        reinterpret_cast<UInt8*>(&b)[byte] ^= 0x01;
        EXPECT_FALSE(a == b) << "byte " << byte;
    }
    // Two values built the same way still compare equal, so the failures above came only from the
    // flipped byte.
    EXPECT_TRUE(a == MakeSystemInterfaceId(0x08, 0x00));
}
